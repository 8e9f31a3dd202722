/*
 * Runs outside programs and collects what they print, and ties scratch folders, environment
 * variables and back-end folders to the lifetime of objects. The PDF readers at the end all go
 * through run(), which takes its argument and environment arrays from SpawnArguments and drains
 * both output pipes before it waits for the exit status. A program that cannot be started is
 * reported in the result, while the PDF readers that return facts or text turn a failed run into
 * an exception. BackendDir fills a TempDir with links, and registry_with() loads a registry from
 * it.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"

namespace talvorin::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X's, so it needs a string of its own to change.
  std::string pattern = (fs::temp_directory_path() / "talvorin-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports trouble instead of throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  const std::string path = *this / name;
  // name may contain folders: "a/b.txt" first makes a.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::vector<std::string> TempDir::files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

SpawnArguments::SpawnArguments(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
    : args_(argv) {
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Variables that env sets anew are dropped here, so the child never sees two entries for one
    // name.
    if (!env.count(entry.substr(0, entry.find('=')))) env_.push_back(entry);
  }
  for (const auto& [key, value] : env) env_.push_back(key + "=" + value);
  // Pointers are taken once env_ is complete: a later push_back could move the strings and leave
  // them dangling. Both arrays end in a null pointer, as posix_spawn expects.
  for (auto& e : env_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
  for (auto& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  // Copied before setenv, which may invalidate getenv's pointer. An unset variable leaves
  // previous_ empty, unlike one set to empty text, so the destructor can tell unset from empty.
  if (const char* now = std::getenv(name_.c_str())) previous_ = now;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (previous_)
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

CommandResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  int out_pipe[2], err_pipe[2];
  // The copies made by dup2 lose the close-on-exec flag, so the program keeps just those and none
  // of the original pipe ends.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  // A program that reads its input meets the end at once instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  SpawnArguments spawn(argv, env);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, spawn.argv()[0], &actions, nullptr, spawn.argv(), spawn.envp());
  // The write ends are closed here too: while this process held them, the reads below would never
  // see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  CommandResult result;
  if (rc != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    result.err = "cannot start " + argv[0];
    return result;
  }
  // Both pipes are watched together, since a program blocked on a full error pipe would never
  // finish the output being read.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  char buffer[65536];
  while (open_fds > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive with data still in the pipe, so it leads to a read as well; the read
      // that returns 0 marks the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, which takes the finished pipe out of the loop.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal has no exit status and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string thrown_message(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string built_program(const std::string& name) { return std::string(TALVORIN_BIN_DIR) + "/" + name; }
std::string fixture(const std::string& name) { return std::string(TALVORIN_FIXTURES_DIR) + "/" + name; }
std::string built_backend_dir() { return std::string(TALVORIN_BIN_DIR) + "/backends"; }

BackendDir::BackendDir(const std::vector<std::string>& names) {
  for (const auto& name : names) add(name, built_backend_dir() + "/talvorin-" + name + ".so");
}

void BackendDir::add(const std::string& backend_name, const std::string& module_file) const {
  // Throws when the name is already taken, so a back-end can be added once per folder.
  fs::create_symlink(module_file, dir_ / ("talvorin-" + backend_name + ".so"));
}

std::shared_ptr<BackendRegistry> registry_with(const std::vector<std::string>& names) {
  BackendDir dir(names);
  return std::make_shared<BackendRegistry>(dir.path());  // loaded modules stay loaded
}

std::shared_ptr<BackendRegistry> full_registry() {
  return std::make_shared<BackendRegistry>(built_backend_dir());
}

// Catches ConversionError alone; another exception passes through to the test, unlike in
// thrown_message().
std::string conversion_failure(PDFConverter& converter, const std::string& input, const std::string& output_folder) {
  try {
    converter.convert_to_pdf(input, output_folder);
  } catch (const ConversionError& e) {
    return e.what();
  }
  return "(no failure)";
}

PdfFacts read_pdf(const std::string& path) {
  PdfFacts facts;
  // With a page range pdfinfo prints size and rotation page by page; the high upper end takes in
  // the whole document.
  CommandResult r = run({"pdfinfo", "-f", "1", "-l", "100000", path});
  if (r.status != 0) throw std::runtime_error("pdfinfo failed on " + path + ": " + r.err);
  std::istringstream lines(r.out);
  static const std::regex size_re(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))");
  static const std::regex rot_re(R"(^Page\s+\d+ rot:\s+(\d+))");
  // Takes keys of one word, as in "Title: a.pdf"; a line such as "PDF version: 1.4" is passed
  // over.
  static const std::regex field_re(R"(^(\w+):\s+(.*)$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, size_re)) {
      facts.sizes.push_back({std::stod(m[1]), std::stod(m[2])});
    } else if (std::regex_search(line, m, rot_re)) {
      facts.rotations.push_back(std::stoi(m[1]));
    } else if (std::regex_match(line, m, field_re)) {
      facts.info[m[1]] = m[2];
    }
  }
  // Without a "Pages" line the lookup gives empty text and stoi throws.
  facts.pages = std::stoi(facts.info["Pages"]);
  return facts;
}

std::string pdf_text(const std::string& path) {
  CommandResult r = run({"pdftotext", "-enc", "UTF-8", path, "-"});
  if (r.status != 0) throw std::runtime_error("pdftotext failed on " + path + ": " + r.err);
  return r.out;
}

bool qpdf_check_clean(const std::string& path, std::string* report) {
  CommandResult r = run({"qpdf", "--check", path});
  if (report) *report = r.out + r.err;
  return r.status == 0 && r.out.find("WARNING") == std::string::npos && r.err.empty();
}

}  // namespace talvorin::test
