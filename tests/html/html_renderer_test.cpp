// The Chromium renderer module itself, with the real Chromium.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "backends/api/html_renderer.h"
#include "html/html_test_support.h"
#include "support/test_support.h"

namespace talvorin {
namespace {

using backends::HtmlRenderOptions;
using test::Rgb;
using test::TempDir;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Looked for as pure colours in the rasterised PDF: red for red-square.png, green for backgrounds
// and drawn shapes.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

// Calls the renderer directly, without the converter and its fallbacks, so a failure here belongs
// to the renderer itself.
class HtmlRendererTest : public testing::Test {
 protected:
  void SetUp() override {
    renderer = registry->get<backends::HtmlRenderer>();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a null
    // renderer. The load error in the message says why it is missing.
    ASSERT_NE(renderer, nullptr) << registry->load_error("html-renderer");
    fs::copy_file(test::fixture("html/red-square.png"), pages / "red.png");
  }

  double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // Held for the whole test, since renderer is a plain pointer obtained from this registry.
  std::shared_ptr<BackendRegistry> registry = test::registry_with({"html-renderer"});
  backends::HtmlRenderer* renderer = nullptr;
  TempDir pages, out;
};

// The src is relative, so red pixels in the print prove that the base folder was applied, and
// their absence proves that none was.
const std::string kImagePage = R"(<html><body><h1>Picture</h1><img src="red.png" width="120" height="120"></body></html>)";

// A4 is 210 x 297 mm, or 595.3 x 841.9 points. The 15 mm margin is about 23.6 pixels at 40 dpi, so
// the scan of the first 20 columns stays just inside it.
TEST_F(HtmlRendererTest, FileRendersOnA4WithItsRelativeImage) {
  const std::string page = pages.write("page.html", kImagePage);
  // The options are the base folder and whether presentational attributes act as styles, in that
  // order.
  renderer->render_file(page, out / "a.pdf", {pages.path(), true});
  const auto facts = test::read_pdf(out / "a.pdf");
  ASSERT_EQ(facts.pages, 1);
  EXPECT_NEAR(facts.sizes[0].width, 595.3, 1.5);
  EXPECT_NEAR(facts.sizes[0].height, 841.9, 1.5);
  EXPECT_NE(test::pdf_text(out / "a.pdf").find("Picture"), std::string::npos);
  // 120 CSS px = 1.25 in: about 50 x 50 pixels at 40 dpi.
  test::PagePixels pixels(out / "a.pdf");
  EXPECT_GT(pixels.count(kRed), 1500);
  // The 15 mm margin stays white: nothing drawn in its band on the left.
  for (int y = 0; y < pixels.height(); y += 4)
    for (int x = 0; x < 20; ++x) ASSERT_TRUE(pixels.at(x, y).near({255, 255, 255}, 10)) << x << "," << y;
}

TEST_F(HtmlRendererTest, TextResolvesAgainstTheBaseFolderWithoutWritingThere) {
  // The folder is listed before and after, because a helper file written beside the user's pages
  // to make relative paths work would show up here.
  const auto before = pages.files();
  renderer->render_text(kImagePage, out / "a.pdf", {pages.path(), true});
  EXPECT_GT(test::PagePixels(out / "a.pdf").count(kRed), 1500);
  EXPECT_EQ(pages.files(), before);
}

TEST_F(HtmlRendererTest, AFileResolvesAgainstTheBaseFolderGivenOrNone) {
  TempDir elsewhere;
  const std::string page = elsewhere.write("page.html", kImagePage);
  renderer->render_file(page, out / "base.pdf", {pages.path(), true});
  EXPECT_GT(test::PagePixels(out / "base.pdf").count(kRed), 1500);
  // The picture now lies right beside the page, yet it must not load: without a base folder the
  // renderer does not fall back to the page's own.
  fs::copy_file(pages / "red.png", elsewhere / "red.png");
  renderer->render_file(page, out / "none.pdf", {std::nullopt, true});
  EXPECT_EQ(test::PagePixels(out / "none.pdf").count(kRed), 0);
  // The exact list also shows that no working file was left beside the page.
  EXPECT_EQ(elsewhere.files(), (std::vector<std::string>{"page.html", "red.png"}));
}

TEST_F(HtmlRendererTest, FoldersWithUnusualNamesWork) {
  // Each odd character has a meaning in a URL or needs escaping there: # would start a fragment, ?
  // a query and % an escape. A path pasted into a file URL unescaped would point somewhere else.
  const std::string folder = pages / "Mein Ordner #1 ?50% [ä]";
  fs::create_directory(folder);
  fs::copy_file(pages / "red.png", folder + "/red.png");
  const std::string page = folder + "/page ü.html";
  // The temporary stream is closed at the end of this statement, so the page is completely on disk
  // before it is rendered.
  std::ofstream(page) << kImagePage;
  renderer->render_file(page, out / "file.pdf", {folder, true});
  renderer->render_text(kImagePage, out / "text.pdf", {folder, true});
  EXPECT_GT(test::PagePixels(out / "file.pdf").count(kRed), 1500);
  EXPECT_GT(test::PagePixels(out / "text.pdf").count(kRed), 1500);
}

TEST_F(HtmlRendererTest, TextWithoutBaseFolderLoadsNoRelativeImage) {
  renderer->render_text(kImagePage, out / "a.pdf", {std::nullopt, true});
  EXPECT_NE(test::pdf_text(out / "a.pdf").find("Picture"), std::string::npos);
  EXPECT_EQ(test::PagePixels(out / "a.pdf").count(kRed), 0);
}

TEST_F(HtmlRendererTest, TextKeepsItsCharacters) {
  // The text declares no charset, so the renderer has to see to it that it is read as UTF-8. Read
  // as Latin-1, the "ü" would print as "Ã¼".
  renderer->render_text("<p>Grüße aus Köln, 東京 &amp; Αθήνα</p>", out / "a.pdf", {});
  const std::string text = test::pdf_text(out / "a.pdf");
  EXPECT_NE(text.find("Grüße aus Köln"), std::string::npos) << text;
  EXPECT_NE(text.find("東京 & Αθήνα"), std::string::npos) << text;
}

TEST_F(HtmlRendererTest, PresentationalHintsActAsStylesOnlyWhenAsked) {
  const std::string page = R"(<body><table bgcolor="#00ff00" width="400" height="200" border="4">
      <tr><td>cell</td></tr></table></body>)";
  renderer->render_text(page, out / "hints.pdf", {std::nullopt, true});
  renderer->render_text(page, out / "plain.pdf", {std::nullopt, false});
  // 400 x 200 CSS px are about 167 x 83 pixels, nearly 14000 in all, so 5000 holds even with
  // borders and text taken off.
  EXPECT_GT(test::PagePixels(out / "hints.pdf").count(kGreen), 5000);
  EXPECT_EQ(test::PagePixels(out / "plain.pdf").count(kGreen), 0);
  // Switching the hints off takes away the styling but must leave the content.
  EXPECT_NE(test::pdf_text(out / "plain.pdf").find("cell"), std::string::npos);
}

// Pages are not drawn for a screen: what a page does at its next frame must still
// reach the print.
TEST_F(HtmlRendererTest, WhatAPageMakesInItsNextFramePrints) {
  // The paragraph starts as "before" and changes only in the frame callback, so the new text
  // proves that a frame ran ahead of the print.
  renderer->render_text(R"(<p id="made">before</p>
      <script>requestAnimationFrame(() => { document.getElementById('made').textContent = 'made in a frame'; });</script>
      )", out / "a.pdf", {});
  const std::string text = test::pdf_text(out / "a.pdf");
  EXPECT_NE(text.find("made in a frame"), std::string::npos) << text;
}

// A page that tries to leave for a file it may not load stays, and prints with what
// its scripts made: left waiting for a frame, it would be taken for a page whose
// scripts never end and print without them.
TEST_F(HtmlRendererTest, APageThatTriesToLeavePrintsWhatItsScriptsMade) {
  const std::string page = pages.write(
      "page.html", R"(<script>document.write('made by a script'); location.href = 'file:///etc/hostname';</script>)");
  renderer->render_file(page, out / "a.pdf", {pages.path(), true});
  // The text exists only through document.write, so a print made with scripts off would lack it.
  const std::string text = test::pdf_text(out / "a.pdf");
  EXPECT_NE(text.find("made by a script"), std::string::npos) << text;
}

TEST_F(HtmlRendererTest, BackgroundsPrintAndThePageMaySetItsOwnSize) {
  renderer->render_text(R"(<style>@page { size: 100mm 150mm; margin: 0 } body { background: #00ff00; }</style>
      <body>x</body>)", out / "a.pdf", {});
  const auto facts = test::read_pdf(out / "a.pdf");
  // 100 mm are 283.5 points and 150 mm are 425.2, so the page's own @page rule has won over A4.
  EXPECT_NEAR(facts.sizes.at(0).width, 283.5, 1.5);
  EXPECT_NEAR(facts.sizes.at(0).height, 425.2, 1.5);
  test::PagePixels pixels(out / "a.pdf");
  // The body holds one line, but its background spreads over the whole page. With the margin at 0,
  // a point three pixels above the bottom edge must be green.
  EXPECT_TRUE(pixels.at(pixels.width() / 2, pixels.height() - 3).near(kGreen));
}

TEST_F(HtmlRendererTest, NothingIsFetchedFromTheNetwork) {
  // A listener on this machine stands for any server: no connection may reach it.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the system picks a free one and the test cannot clash with another
  // service.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  // Holds the size of the buffer going into getsockname and the size of the address coming out.
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // The port comes back in network byte order and has to be turned round before it goes into the
  // page's addresses.
  const std::string port = std::to_string(ntohs(address.sin_port));

  // Five ways to reach out: style sheet, image, frame, fetch and WebSocket. The image uses the
  // name localhost, the others the number, so a block on one spelling would not be enough.
  const std::string page = "<html><head><link rel=stylesheet href='http://127.0.0.1:" + port +
                           "/a.css'></head><body><h1>Offline</h1><img src='http://localhost:" + port +
                           "/b.png'><iframe src='http://127.0.0.1:" + port + "/c.html'></iframe>"
                           "<script>fetch('http://127.0.0.1:" + port + "/d'); new WebSocket('ws://127.0.0.1:" +
                           port + "/e');</script></body></html>";
  renderer->render_text(page, out / "a.pdf", {pages.path(), true});
  EXPECT_NE(test::pdf_text(out / "a.pdf").find("Offline"), std::string::npos);
  // A connection waiting in the queue makes the listener readable without any accept. The result 0
  // means that none arrived in half a second after the print.
  pollfd p{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 500), 0) << "a request reached the listener";
  ::close(listener);
}

// An archive brings its own parts; a file of this machine that it does not hold
// stays out, like any page's.
TEST_F(HtmlRendererTest, MhtArchiveRendersWithItsPartsAndNoOtherFile) {
  TempDir elsewhere;
  elsewhere.write("secret.txt", "TOPSECRET");
  // Each part starts with two dashes and the boundary, and the archive ends with two more after
  // it: "----B----" gives "------B----" and finally "------B------". The image's https address
  // matches the Content-Location of the second part, so it is found in the archive without the
  // network.
  const std::string archive =
      "From: <Saved by Blink>\r\nSubject: Test\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"----B----\"\r\n\r\n"
      "------B----\r\nContent-Type: text/html\r\nContent-Location: https://example.org/page.html\r\n\r\n"
      "<html><body><h1>Archived page</h1><img src=\"https://example.org/green.svg\" width=\"120\">"
      "<iframe src=\"file://" + (elsewhere / "secret.txt") + "\"></iframe></body></html>\r\n\r\n"
      "------B----\r\nContent-Type: image/svg+xml\r\nContent-Location: https://example.org/green.svg\r\n\r\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
      "<rect width=\"100\" height=\"100\" fill=\"#0f0\"/></svg>\r\n\r\n------B------\r\n";
  const std::string page = pages.write("saved.mht", archive);
  renderer->render_file(page, out / "a.pdf", {pages.path(), true});
  const std::string text = test::pdf_text(out / "a.pdf");
  EXPECT_NE(text.find("Archived page"), std::string::npos) << text;
  EXPECT_EQ(text.find("TOPSECRET"), std::string::npos) << text;
  // The green can come only from the archive's second part, so the archive's own files did load.
  EXPECT_GT(test::PagePixels(out / "a.pdf").count(kGreen), 1500);
}

TEST_F(HtmlRendererTest, AMissingFileFails) {
  EXPECT_THROW(renderer->render_file(pages / "none.html", out / "a.pdf", {pages.path(), true}), std::runtime_error);
}

// Also on the tabs of an early start, which the pages wait for while they open.
TEST_F(HtmlRendererTest, ConcurrentPagesPrintSideBySide) {
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "after an early start" : "started by the pages");
    // Four tabs are asked for, one for each page that follows. The call comes right before the
    // pages, so they may arrive while the tabs are still opening.
    if (early) renderer->start_early(4);
    std::vector<std::future<void>> runs;
    for (int i = 0; i < 4; ++i) {
      // i is captured by value, since the loop changes it while the tasks run. Each task writes a
      // PDF of its own.
      runs.push_back(std::async(std::launch::async, [&, i] {
        renderer->render_text("<h1>Page number " + std::to_string(i) + "</h1>", out / (std::to_string(i) + ".pdf"), {});
      }));
    }
    // get waits for the task and passes on an exception thrown in it, so a failed render is not
    // lost and the PDFs are read after all four have finished.
    for (auto& r : runs) r.get();
    for (int i = 0; i < 4; ++i)
      EXPECT_NE(test::pdf_text(out / (std::to_string(i) + ".pdf")).find("Page number " + std::to_string(i)),
                std::string::npos);
  }
}

TEST_F(HtmlRendererTest, TextLoadsLocalFilesOnlyFromItsBaseFolder) {
  TempDir elsewhere;
  elsewhere.write("secret.txt", "TOPSECRET");
  // The red picture is in the base folder and the secret is not, so one page shows both the
  // permitted and the refused load.
  const std::string page = "<h1>Text page</h1><img src='red.png' width='120'><iframe src='file://" +
                           (elsewhere / "secret.txt") + "'></iframe>";
  renderer->render_text(page, out / "base.pdf", {pages.path(), true});
  EXPECT_EQ(test::pdf_text(out / "base.pdf").find("TOPSECRET"), std::string::npos);
  EXPECT_GT(test::PagePixels(out / "base.pdf").count(kRed), 1500);

  // Without a base folder the page may read no file at all.
  const std::string absolute = "<h1>Text page</h1><img src='file://" + (pages / "red.png") + "' width='120'>";
  // The image exists and is named by its full path, so it can be missing from the print only
  // because the read was refused.
  renderer->render_text(absolute, out / "none.pdf", {std::nullopt, false});
  EXPECT_NE(test::pdf_text(out / "none.pdf").find("Text page"), std::string::npos);
  EXPECT_EQ(test::PagePixels(out / "none.pdf").count(kRed), 0);
}

// A script that never ends, while loading or once loaded, holds the page up to the
// load deadline; then it prints with scripts off. Scripts run again on the next page.
TEST_F(HtmlRendererTest, APageWhoseScriptsNeverEndPrintsWithScriptsOff) {
  renderer->set_deadlines(std::chrono::seconds(2), std::chrono::seconds(2));
  renderer->render_text("<p>warm</p>", out / "warm.pdf", {});  // Chromium's start is not the page's time
  // The scripts block in three ways: a loop that stops the parser before the last paragraph, one
  // that begins after loading has ended, and one that keeps opening dialogs.
  const std::string busy_pages[] = {
      "<h1>Busy</h1><script>while (true) {}</script><p>after the script</p>",
      "<body onload='setTimeout(() => { for (;;) {} }, 0)'><h1>Busy</h1><p>after the script</p></body>",
      "<h1>Busy</h1><script>for (;;) alert('again');</script><p>after the script</p>",
  };
  for (const std::string& text : busy_pages) {
    const std::string page = pages.write("busy.html", text);
    const auto start = Clock::now();
    renderer->render_file(page, out / "busy.pdf", {pages.path(), true});
    EXPECT_LT(seconds_since(start), 8) << text;
    const std::string printed = test::pdf_text(out / "busy.pdf");
    EXPECT_NE(printed.find("Busy"), std::string::npos) << printed;
    // In the first and third page this paragraph stands behind the endless script, so it prints
    // only if the page was read again without scripts.
    EXPECT_NE(printed.find("after the script"), std::string::npos) << printed;

    // Scripts off must be undone after each busy page, otherwise this one would print "scripts
    // off".
    renderer->render_text("<p id=p>scripts off</p><script>document.getElementById('p').textContent = 'scripts on'</script>",
                          out / "next.pdf", {});
    EXPECT_NE(test::pdf_text(out / "next.pdf").find("scripts on"), std::string::npos) << text;
  }
}

// Finds the Chromium that this process started by looking at its direct children. Part of the name
// is enough, so differently named builds match too. Returns -1 when there is none.
pid_t chromium_of_this_process() {
  for (pid_t child : test::children_of(::getpid()))
    if (test::process_name(child).find("chrom") != std::string::npos) return child;
  return -1;
}

TEST_F(HtmlRendererTest, AKilledChromiumIsReplacedForTheNextPage) {
  renderer->render_text("<p>first</p>", out / "a.pdf", {});
  const pid_t first = chromium_of_this_process();
  // Needed before the kill: with -1 as the process id, kill would signal every process it is
  // allowed to reach.
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  // Nobody tells the renderer that its Chromium is gone. It has to find out while it prints this
  // page, and start another without an error reaching the caller.
  renderer->render_text("<p>second</p>", out / "b.pdf", {});
  EXPECT_NE(test::pdf_text(out / "b.pdf").find("second"), std::string::npos);
  const pid_t second = chromium_of_this_process();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
}

TEST_F(HtmlRendererTest, AHungChromiumIsReplacedForTheNextPage) {
  // Set before the first page, so that the wait for the stopped process below lasts seconds.
  renderer->set_deadlines(std::chrono::seconds(3), std::chrono::seconds(3));
  renderer->render_text("<p>first</p>", out / "a.pdf", {});
  const pid_t first = chromium_of_this_process();
  ASSERT_GT(first, 0);
  // A stopped process still exists and keeps its connections open, so unlike a killed one it can
  // be noticed only by its silence.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  // It does not answer: given up after a while, and a fresh one prints the page.
  renderer->render_text("<p>second</p>", out / "b.pdf", {});
  EXPECT_NE(test::pdf_text(out / "b.pdf").find("second"), std::string::npos);
  EXPECT_NE(chromium_of_this_process(), first);
  // Signal 0 delivers nothing and only asks whether the process exists. An ended child that was
  // not waited for still counts as existing, so -1 means that it was both killed and reaped.
  EXPECT_EQ(::kill(first, 0), -1) << "the hung Chromium was left running";
}

}  // namespace
}  // namespace talvorin
