// What the tests share: scratch folders, running programs, reading PDFs back, and
// registries that hold just the back-ends a case needs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "converter/backend_registry.h"

namespace talvorin {
class PDFConverter;
}

namespace talvorin::test {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file below the folder and returns its path.
  std::string write(const std::string& name, const std::string& content) const;
  // The names of the files in the folder (not below), sorted.
  std::vector<std::string> files() const;

 private:
  std::string path_;
};

// Sets an environment variable while it lives, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

struct CommandResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Arguments and environment as posix_spawn takes them: this process's environment
// with env laid over it. The pointers point into the strings held here.
class SpawnArguments {
 public:
  SpawnArguments(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  SpawnArguments(const SpawnArguments&) = delete;
  SpawnArguments& operator=(const SpawnArguments&) = delete;
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_, env_;
  std::vector<char*> argv_, envp_;
};

// Runs a program (looked up in PATH) with arguments, no shell involved.
CommandResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});

std::string read_file(const std::string& path);
// The message of the exception action throws, or "(no failure)".
std::string thrown_message(const std::function<void()>& action);
// A program of the build (talvorin-convert, talvorin).
std::string built_program(const std::string& name);
std::string fixture(const std::string& name);

// The folder of the modules the build made.
std::string built_backend_dir();
// A folder holding links to just the named modules of the build.
class BackendDir {
 public:
  explicit BackendDir(const std::vector<std::string>& names);
  const std::string& path() const { return dir_.path(); }
  // Adds a module file under a back-end's name (for modules built by the tests).
  void add(const std::string& backend_name, const std::string& module_file) const;

 private:
  TempDir dir_;
};
// A registry loaded with just the named back-ends of the build.
std::shared_ptr<BackendRegistry> registry_with(const std::vector<std::string>& names);
// A registry with every back-end the build made.
std::shared_ptr<BackendRegistry> full_registry();

// The message of the conversion's failure, or "(no failure)" when it converts.
std::string conversion_failure(PDFConverter& converter, const std::string& input, const std::string& output_folder);

// What pdfinfo reads back from a PDF.
struct PdfFacts {
  int pages = 0;
  std::map<std::string, std::string> info;  // "Title" -> "a.pdf"
  std::vector<PageSize> sizes;              // per page, as shown (before rotation)
  std::vector<int> rotations;
};
PdfFacts read_pdf(const std::string& path);
// pdftotext's text of the whole document.
std::string pdf_text(const std::string& path);
// True when qpdf --check finds no error and no warning.
bool qpdf_check_clean(const std::string& path, std::string* report = nullptr);

}  // namespace talvorin::test
