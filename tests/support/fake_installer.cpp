/*
 * Puts a shell script in the installer's place and talks to it through files in one temporary
 * directory. Tests write the answers and the files to bring before the script is started; the
 * script looks them up by its first argument and appends its starts and ends to a log. The queries
 * read that log afresh each time, so they also work while installations are still running in other
 * processes.
 */
#include "support/fake_installer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace talvorin::test {

namespace {

// Answers by package name from the files beside it; never evaluates its arguments.
const char* const kScript = R"sh(#!/bin/sh
dir=$(dirname "$0")
echo "start $# $*" >> "$dir/log"
how=ok
[ -f "$dir/answers/$1" ] && how=$(cat "$dir/answers/$1")
case $how in *gate*) while [ ! -f "$dir/released" ]; do sleep 0.02; done ;; esac
case $how in
  *fail*) echo "end $1" >> "$dir/log"; exit 100 ;;
  *hang*) exec sleep 600 ;;
  *slow*) sleep 0.3 ;;
esac
if [ -f "$dir/brings/$1" ]; then
  { read -r from; read -r to; } < "$dir/brings/$1"
  ln -sf "$from" "$to"
fi
echo "end $1" >> "$dir/log"
exit 0
)sh";

}  // namespace

namespace fs = std::filesystem;

// The directory is declared before the environment setting, whose value is a path inside it. The
// script needs execute permission to be started.
FakeInstaller::FakeInstaller() : installer_("TALVORIN_INSTALLER", dir_ / "installer") {
  fs::permissions(dir_.write("installer", kScript), fs::perms::owner_all);
  fs::create_directory(dir_ / "answers");
  fs::create_directory(dir_ / "brings");
}

void FakeInstaller::answer(const std::string& package, const std::string& how) const {
  dir_.write("answers/" + package, how);
}

// The file stays, so later gated calls pass at once.
void FakeInstaller::release() const { dir_.write("released", ""); }

// The script reads the two lines back and makes a symbolic link, but not for an answer of "fail".
void FakeInstaller::brings(const std::string& package, const std::string& file, const std::string& to) const {
  dir_.write("brings/" + package, file + "\n" + to + "\n");
}

std::vector<std::string> FakeInstaller::log() const {
  std::vector<std::string> lines;
  std::istringstream in(read_file(dir_ / "log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// In "start 1 libfoo" the search from index 6 skips the count and finds the space at 7, so the
// name begins at 8.
std::vector<std::string> FakeInstaller::installed() const {
  std::vector<std::string> packages;
  for (const std::string& line : log())
    if (line.rfind("start ", 0) == 0) packages.push_back(line.substr(line.find(' ', 6) + 1));
  return packages;
}

bool FakeInstaller::wait_for_starts(std::size_t count, std::chrono::seconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (installed().size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace talvorin::test
