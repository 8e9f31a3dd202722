// A stand-in for the package installer (TALVORIN_INSTALLER): a script that records
// each call and answers as told. While one lives, every installation runs it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace talvorin::test {

class FakeInstaller {
 public:
  FakeInstaller();
  FakeInstaller(const FakeInstaller&) = delete;
  FakeInstaller& operator=(const FakeInstaller&) = delete;

  // How the installer answers for a package: "ok" (the default, exit 0), "fail"
  // (exit 100, as apt-get does), "hang" (never ends) or "slow" (0.3 s, then ok);
  // "gate" first waits until release() ("gate fail": then fails).
  void answer(const std::string& package, const std::string& how) const;
  void release() const;
  // Installing the package brings this file to this place, as apt brings the library
  // that makes a module load.
  void brings(const std::string& package, const std::string& file, const std::string& to) const;

  // Every line the installer wrote, in order: "start <n> <args>" and "end <package>",
  // n being the number of arguments it was given.
  std::vector<std::string> log() const;
  // The packages it was started for, in order.
  std::vector<std::string> installed() const;
  // Waits until it has been started count times; false when limit passes first.
  bool wait_for_starts(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) const;

 private:
  TempDir dir_;
  ScopedEnv installer_;  // the installer before it is back when this one goes
};

}  // namespace talvorin::test
