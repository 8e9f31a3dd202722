// The program itself: started as a user would, on the tests' display.
#include <gtest/gtest.h>
#include <signal.h>

#include "html/html_test_support.h"
#include "support/test_support.h"

namespace talvorin::app {
namespace {

TEST(AppProgramTest, ShowsItsMainWindowAndEndsOnCtrlQ) {
  // Waits up to 20 s for the window, then asks it to quit as the File menu's
  // accelerator does; the program's own status is the script's.
  const std::string script = R"sh(
    cd "$1" || exit 91
    "$0" & app=$!
    title="TALVORIN - File to PDF Converter"
    for i in $(seq 400); do
      window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
      [ -n "$window" ] && break
      sleep 0.05
    done
    [ -n "$window" ] || { kill $app; echo "no window"; exit 90; }
    echo "name: $(xdotool getwindowname "$window")"
    xdotool windowfocus --sync "$window" key ctrl+q
    wait $app
  )sh";
  test::TempDir working;  // no icon.ico, nothing to trip over
  // Under the sanitizers GTK's leftovers at exit are not the program's to answer for.
  const auto result = test::run({"timeout", "60", "bash", "-c", script, test::built_program("talvorin"), working.path()},
                                {{"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("name: TALVORIN - File to PDF Converter"), std::string::npos) << result.out;
}

// Ctrl-C in its terminal or a kill end the app through its quick exit, with the
// signal's status: had the signal itself ended it, the renderers' programs and
// folders would be left behind.
TEST(AppProgramTest, CtrlCAndSigtermEndItTheQuickWay) {
  const std::string wait_for_window = R"sh(
    for i in $(seq 400); do
      xdotool search --onlyvisible --name "TALVORIN - File to PDF Converter" >/dev/null 2>&1 && exit 0
      sleep 0.05
    done
    exit 1
  )sh";
  for (int signal : {SIGINT, SIGTERM}) {
    test::TempDir working;
    test::Started app({"bash", "-c", "cd \"$1\" && exec \"$0\"", test::built_program("talvorin"), working.path()},
                      {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_EQ(test::run({"bash", "-c", wait_for_window}).status, 0) << "no window";
    ::kill(app.pid(), signal);
    EXPECT_EQ(app.wait(), 128 + signal) << "signal " << signal;  // -1: ended by the signal itself
  }
}

}  // namespace
}  // namespace talvorin::app
