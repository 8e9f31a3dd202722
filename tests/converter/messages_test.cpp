/*
 * Checks the texts that tell a user what to install when a back end is missing. Back-end names are
 * turned into package names, which feed the install command and the GTK explanation, and can be
 * turned back again.
 */
#include "converter/messages.h"

#include <gtest/gtest.h>

#include "converter/backend_registry.h"

namespace talvorin::messages {
namespace {

TEST(MessagesTest, InstallHintIsTheCommandAndThePackageNames) {
  EXPECT_EQ(install_hint({"pdf-layout"}), "apt-get install libpangocairo-1.0-0");
  // Packages follow the order of the back ends given, separated by a space.
  EXPECT_EQ(install_hint({"html-renderer", "markdown-converter"}),
            "apt-get install chromium libcmark-gfm-extensions0.29.0.gfm.6");
}

TEST(MessagesTest, PackageNamesMapBothWays) {
  std::vector<std::string> backends = BackendRegistry::load_order();
  backends.push_back("pdf-rasterizer");  // listed by the installer only
  // The way back works only while no two back ends share a package name.
  for (const std::string& backend : backends) EXPECT_EQ(backend_of_package(package_name(backend)), backend);
  EXPECT_NE(package_name("svg-renderer").find("cairo"), std::string::npos);
  EXPECT_FALSE(backend_of_package("bash"));
}

TEST(MessagesTest, GtkExplanationNamesRendererPagesAndFallback) {
  EXPECT_EQ(gtk_explanation({"pdf-layout"}),
            "\n\nchromium requires GTK+ runtime libraries on Windows.\n"
            "Install GTK+ from: https://github.com/tschoonj/GTK-for-Windows-Runtime-Environment-Installer\n"
            "Or use libpangocairo-1.0-0 as fallback: apt-get install libpangocairo-1.0-0");
  EXPECT_EQ(gtk_runtime_installer_page(), std::string(kGtkRuntimeProjectPage) + "/releases");
}

TEST(MessagesTest, GtkIsFoundInAnyCase) {
  EXPECT_TRUE(mentions_gtk("libGTK-3.so.0: cannot open shared object file"));
  // This text has no "gtk" in it: libgobject counts as a sign of GTK too.
  EXPECT_TRUE(mentions_gtk("libgobject-2.0.so.0: missing"));
  EXPECT_FALSE(mentions_gtk("not found"));
}

}  // namespace
}  // namespace talvorin::messages
