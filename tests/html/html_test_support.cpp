/*
 * Gives the HTML tests ways to look at results from outside the converter: it rasterises PDF pages
 * through pdftoppm, starts and reaps child processes, searches /proc by environment entry or by
 * parent, and swaps the registered HTML renderer for one that logs its calls. A mark from
 * unique_mark, put into a program's environment, is what processes_marked later looks for. In the
 * fixture, use() has to fill the registry before record_renderer, which fetches the real renderer
 * from it.
 */
#include "html/html_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "converter/conversion_error.h"
#include "support/test_support.h"

extern char** environ;

namespace talvorin::test {

namespace fs = std::filesystem;

PagePixels::PagePixels(const std::string& pdf, int page, int dpi) {
  TempDir dir;
  const std::string prefix = dir / "page";
  // With -singlefile pdftoppm adds no page number to the output name, so the image is exactly
  // prefix + ".ppm".
  const auto r = run({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
                      "-singlefile", pdf, prefix});
  if (r.status != 0) throw std::runtime_error("pdftoppm failed: " + r.err);
  std::ifstream in(prefix + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> width_ >> height_ >> maxval;
  // One whitespace byte ends the header. Skipping more could swallow pixel bytes that happen to
  // have the value of a space or newline.
  in.get();
  // P6 with a maximum of 255 means one byte per channel, which the indexing in at() relies on.
  if (magic != "P6" || maxval != 255) throw std::runtime_error("unexpected image from pdftoppm");
  rgb_.resize(static_cast<std::size_t>(width_) * height_ * 3);
  in.read(reinterpret_cast<char*>(rgb_.data()), static_cast<std::streamsize>(rgb_.size()));
}

Rgb PagePixels::at(int x, int y) const {
  // Rows are packed without padding, three bytes a pixel: at width 340, pixel (2, 1) starts at
  // (340 + 2) * 3 = 1026. Callers keep x and y inside the page.
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

int PagePixels::count(Rgb colour, int tolerance) const {
  int n = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) n += at(x, y).near(colour, tolerance);
  return n;
}

Started::Started(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  test::SpawnArguments spawn(argv, env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error is not redirected, so the program's complaints still show in the test log.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int rc = ::posix_spawnp(&pid_, spawn.argv()[0], &actions, nullptr, spawn.argv(), spawn.envp());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself. Throwing here also means the destructor does not
  // run, so kill() is not reached with a pid_ of -1, which would address all processes it may
  // signal.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Started::~Started() {
  // Once wait() has reaped the child, its pid may belong to another process and must not be
  // signalled.
  if (waited_) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

int Started::wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  waited_ = true;
  // Exit statuses are 0 to 255, so -1 cannot be confused with one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
std::string read_whole(const std::string& path) {
  // Files in /proc report no useful size, so the stream is read to its end. A process that has
  // gone by now yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
}  // namespace

std::vector<std::string> processes_marked(const std::string& name, const std::string& value) {
  const std::string wanted = name + "=" + value;
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    // The digit check comes first so that stoi sees numbers only; entries such as "self" stop
    // there.
    if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == ::getpid()) continue;
    const std::string environment = read_whole(entry.path() / "environ");
    std::size_t start = 0;
    while (start < environment.size()) {
      std::size_t end = environment.find('\0', start);
      if (end == std::string::npos) end = environment.size();
      // Entries are separated by NUL and compared whole, so RUN=12 does not match RUN=123.
      if (environment.compare(start, end - start, wanted) == 0) {
        found.push_back(pid + " " + process_name(std::stoi(pid)));
        break;
      }
      start = end + 1;
    }
  }
  return found;
}

std::string process_name(pid_t pid) {
  std::string name = read_whole("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_whole(entry.path() / "stat");
    // The command name may itself hold spaces and parentheses, so the last ')' ends it: "42 (a) b)
    // S 7" gives state S and parent 7.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(std::stoi(pid));
  }
  return children;
}

std::string unique_mark() {
  std::random_device device;
  return std::to_string(::getpid()) + "-" + std::to_string(device());
}

void RecordingRenderer::render_file(const std::string& path, const std::string& output,
                                    const backends::HtmlRenderOptions& o) {
  // Recorded before the failure check, so a test also sees the attempts that were made to fail.
  calls.push_back({"file", path, o});
  if (failure_) throw std::runtime_error(*failure_);
  real_->render_file(path, output, o);
}

void RecordingRenderer::render_text(std::string_view html, const std::string& output,
                                    const backends::HtmlRenderOptions& o) {
  calls.push_back({"text", std::string(html), o});
  if (failure_) throw std::runtime_error(*failure_);
  real_->render_text(html, output, o);
}

RecordingRenderer& RenderingConverterTest::record_renderer(std::optional<std::string> failure) {
  // The real renderer is fetched before the replacement; the other way round the recorder would
  // forward to itself.
  recorder = std::make_unique<RecordingRenderer>(registry->get<backends::HtmlRenderer>(), failure);
  registry->replace("html-renderer", static_cast<backends::HtmlRenderer*>(recorder.get()));
  return *recorder;
}

std::string RenderingConverterTest::failure_of(const std::string& input) {
  try {
    convert(input);
  } catch (const ConversionError& e) {
    return e.what();
  }
  return "(no failure)";
}

}  // namespace talvorin::test
