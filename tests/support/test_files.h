#pragma once
// Files the tests write (traces, sounds, pictures for a look by eye) go to a folder of this
// test process's own, made on first use under the test temporary folder, so two suites run at
// once never share a file. The folder is removed when the process ends; with
// QUAFFLIN_KEEP_TEST_FILES set it is kept and its path printed, to look at the pictures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quafflin {

class TestFilesDir {
 public:
  static const std::filesystem::path& Path() {
    static TestFilesDir dir;
    return dir.path_;
  }

 private:
  TestFilesDir() {
    std::string pattern = ::testing::TempDir() + "quafflin-tests-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
    keep_ = std::getenv("QUAFFLIN_KEEP_TEST_FILES") != nullptr;
    if (keep_) std::printf("test files kept in %s\n", path_.c_str());
  }
  ~TestFilesDir() {
    std::error_code ignored;
    if (!keep_) std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path path_;
  bool keep_ = false;
};

// A file of this process's own folder.
inline std::string TestFilePath(std::string_view name) { return (TestFilesDir::Path() / name).string(); }

}  // namespace quafflin
