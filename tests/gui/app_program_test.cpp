// The program itself: started as a user would, on the tests' display.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/instance_lock.h"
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
  test::TempDir runtime;  // its own instance guard: another start elsewhere must not refuse it
  const auto result = test::run({"timeout", "60", "bash", "-c", script, test::built_program("talvorin"), working.path()},
                                {{"ASAN_OPTIONS", "detect_leaks=0"}, {"HOME", working.path()},
                                 {"XDG_RUNTIME_DIR", runtime.path()}, {"TMPDIR", runtime.path()}});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("name: TALVORIN - File to PDF Converter"), std::string::npos) << result.out;
}


// Two starts of the real program on the tests' display. Each start gets its own home,
// runtime and temporary folders, so nothing is shared with other tests or users.
class SecondStartTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(work / "home");
    std::filesystem::create_directories(work / "tmp");
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) work.write(std::string("files/") + name, "%PDF-1.4\n");
  }

  // Runs the script with the program as $0 and the work folder as $1, after the helpers:
  //   wait_for_window PID: the id of the main window of that process, once shown
  //   pdf_icons WINDOW:    how many pixels of the list's PDF icon colour the window shows
  //   wait_for_icons WINDOW N: waits until that count is N, then prints it
  //   start_first FILE:    starts the program on FILE in files/ and sets $first (its
  //                        process), $window and $one (the icon count of one PDF row)
  test::CommandResult run(const std::string& script, const std::string& home) {
    const std::string helpers = R"sh(
      title="TALVORIN - File to PDF Converter"
      wait_for_window() {
        for i in $(seq 400); do
          w=$(xdotool search --all --onlyvisible --pid "$1" --name "$title" 2>/dev/null | head -1)
          [ -n "$w" ] && { echo "$w"; return 0; }
          sleep 0.05
        done
        return 1
      }
      pdf_icons() {
        import -window "$1" png:- | convert png:- -fill black +opaque "rgb(220,20,60)" \
          -fill white -opaque "rgb(220,20,60)" -format "%[fx:round(mean*w*h)]" info:
      }
      wait_for_icons() {
        for i in $(seq 100); do
          n=$(pdf_icons "$1"); [ "$n" = "$2" ] && break; sleep 0.1
        done
        echo "$n"
      }
      start_first() {
        (cd files && exec "$0" "$1") & first=$!
        window=$(wait_for_window $first) || { kill $first; echo "no window"; exit 90; }
        while [ "$(pdf_icons "$window")" = 0 ]; do sleep 0.1; done
        one=$(pdf_icons "$window")
      }
      cd "$1" || exit 91
    )sh";
    return test::run({"timeout", "90", "bash", "-c", helpers + script, test::built_program("talvorin"), work.path()},
                     {{"HOME", home}, {"XDG_RUNTIME_DIR", runtime.path()}, {"TMPDIR", work / "tmp"},
                      {"ASAN_OPTIONS", "detect_leaks=0"}});
  }

  // The two numbers of the script's line "icons: BEFORE AFTER".
  static std::pair<int, int> icon_counts(const std::string& out) {
    std::pair<int, int> counts{-1, -1};
    const auto at = out.find("icons: ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "icons: %d %d", &counts.first, &counts.second);
    return counts;
  }

  test::TempDir work;
  test::TempDir runtime;  // 0700, as a session's runtime folder is
};

TEST_F(SecondStartTest, HandsItsFilesToTheRunningInstanceAndEndsWithoutAWindow) {
  // The second start names its files relative to another folder than the first's.
  const std::string script = R"sh(
    start_first a.pdf
    timeout 30 "$0" files/b.pdf "$1/files/c.pdf" "files/../files/a.pdf" > second.out; echo "second: $?"
    echo "windows: $(xdotool search --onlyvisible --name "$title" | wc -l)"
    echo "icons: $one $(wait_for_icons "$window" $((3 * one)))"
    xdotool windowfocus --sync "$window" key ctrl+q
    wait $first; echo "first: $?"
    echo "second said: [$(cat second.out)]"
  )sh";
  const auto result = run(script, work / "home");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  for (const char* line : {"second: 0\n", "windows: 1\n", "first: 0\n", "second said: []"})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  // Three rows with a PDF icon, where there was one: b and c joined, a was listed already.
  const auto [one, three] = icon_counts(result.out);
  EXPECT_GT(one, 0);
  EXPECT_EQ(three, 3 * one) << result.out;
}

TEST_F(SecondStartTest, AMessageBoxOpenInTheRunningInstanceStaysInFrontOfItsWindow) {
  // The first start's file is refused with a message box; the second start's file
  // arrives while the box waits. Raising the window alone would bury the box under it.
  work.write("files/odd.xyz", "?");
  const std::string script = R"sh(
    (cd files && exec "$0" odd.xyz) & first=$!
    window=$(wait_for_window $first) || { kill $first; echo "no window"; exit 90; }
    for i in $(seq 400); do
      box=$(xdotool search --all --onlyvisible --pid $first --name "Unsupported File Format" 2>/dev/null | head -1)
      [ -n "$box" ] && break; sleep 0.05
    done
    [ -n "$box" ] || { kill $first; echo "no box"; exit 89; }
    timeout 30 "$0" "$1/files/b.pdf"; echo "second: $?"
    # The file's row is drawn after the window was raised.
    for i in $(seq 100); do [ "$(pdf_icons "$window")" != 0 ] && break; sleep 0.1; done
    # Top-most first: which of the two comes first.
    top=$(xwininfo -root -children | grep -o -m1 -E "$(printf '0x%x|0x%x' "$box" "$window")")
    echo "in front: $([ "$top" = "$(printf '0x%x' "$box")" ] && echo box || echo window)"
    kill $first; wait $first
  )sh";
  const auto result = run(script, work / "home");
  for (const char* line : {"second: 0\n", "in front: box\n"})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out << result.err;
}

TEST_F(SecondStartTest, WithoutTheToolkitsCheckerTheLockFileGuardsAndGoesAtExit) {
  // A home that does not exist: the toolkit's checker cannot make its file there.
  const std::string script = R"sh(
    lock=tmp/talvorin_single_instance.lock
    start_first a.pdf
    echo "lock holds first: $([ "$(cat $lock)" = "$first" ] && echo yes)"
    timeout 30 "$0" "$1/files/b.pdf"; echo "second: $?"
    echo "lock still first's: $([ "$(cat $lock)" = "$first" ] && echo yes)"
    echo "icons: $one $(wait_for_icons "$window" $((2 * one)))"
    xdotool windowfocus --sync "$window" key ctrl+q
    wait $first; echo "first: $?"
    echo "lock left: $(ls tmp)"
  )sh";
  const auto result = run(script, work / "no-home");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  for (const char* line : {"lock holds first: yes\n", "second: 0\n", "lock still first's: yes\n", "first: 0\n",
                           "lock left: \n"})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  const auto [one, two] = icon_counts(result.out);
  EXPECT_GT(one, 0);
  EXPECT_EQ(two, 2 * one) << result.out;
}

TEST_F(SecondStartTest, ALockHeldByAnotherRunningProgramRefusesTheStartQuietly) {
  // Process 1 runs and is no TALVORIN: nobody takes the files, the start just ends.
  const std::string lock = work.write("tmp/" + std::string(app::InstanceLock::kFileName), "1");
  const std::string script = R"sh(
    "$0" files/a.pdf & start=$!
    wait $start; echo "status: $?"
    echo "windows: $(xdotool search --name "$title" | wc -l)"
  )sh";
  const auto result = run(script, work / "no-home");
  EXPECT_EQ(result.out, "status: 1\nwindows: 0\n") << result.err;
  EXPECT_EQ(test::read_file(lock), "1");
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
    test::TempDir runtime;  // its own instance guard, as above
    test::Started app({"bash", "-c", "cd \"$1\" && exec \"$0\"", test::built_program("talvorin"), working.path()},
                      {{"ASAN_OPTIONS", "detect_leaks=0"}, {"HOME", working.path()},
                       {"XDG_RUNTIME_DIR", runtime.path()}, {"TMPDIR", runtime.path()}});
    ASSERT_EQ(test::run({"bash", "-c", wait_for_window}).status, 0) << "no window";
    ::kill(app.pid(), signal);
    EXPECT_EQ(app.wait(), 128 + signal) << "signal " << signal;  // -1: ended by the signal itself
  }
}

}  // namespace
}  // namespace talvorin::app
