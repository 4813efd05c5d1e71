#pragma once
// The temporary folder of a test program: one per process (ctest runs every
// test in a process of its own), created on first use and removed when the
// program ends. When a test failed it is kept, and its path printed, so that
// the files it names ("see .../run.txt") can still be read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace bw::test {

namespace detail {
class TempRoot {
 public:
  // The process id alone is not unique on a machine whose test runs live in
  // different process namespaces sharing one /tmp: a run that ended would
  // remove another's files. mkdtemp adds a part no other run has.
  TempRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("brasswick-test-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) {
      path_ = pattern;
    } else {
      path_ = std::filesystem::temp_directory_path() / ("brasswick-test-" + std::to_string(::getpid()));
      std::filesystem::create_directories(path_);
    }
  }
  ~TempRoot() {
    if (!::testing::UnitTest::GetInstance()->Passed()) {
      std::fprintf(stderr, "kept the failed test's files in %s\n", path_.c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
}  // namespace detail

// A folder `name` inside this program's temporary folder, created if needed.
inline std::filesystem::path testTempDir(const std::string& name) {
  static detail::TempRoot root;
  std::filesystem::path dir = root.path() / name;
  std::filesystem::create_directories(dir);
  return dir;
}

// The whole of a file, as bytes; empty when it cannot be read.
inline std::string readTestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace bw::test
