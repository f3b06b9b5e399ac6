// A directory of its own for one test, removed with everything in it when
// the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TestTempDir {
  std::string path;

  TestTempDir() {
    std::string templ =
        std::filesystem::temp_directory_path().string() + "/zektest.XXXXXX";
    if (mkdtemp(templ.data())) path = templ;
  }
  ~TestTempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TestTempDir(const TestTempDir&) = delete;
  TestTempDir& operator=(const TestTempDir&) = delete;

  std::string operator/(const std::string& name) const {
    return path + "/" + name;
  }
};

// Keeps the working directory and PATH as they were when it was made, and
// puts them back when it goes: for a test that changes both.
struct SavedCwdAndPath {
  std::filesystem::path cwd = std::filesystem::current_path();
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";

  SavedCwdAndPath() = default;
  ~SavedCwdAndPath() {
    std::error_code ignored;
    std::filesystem::current_path(cwd, ignored);
    setenv("PATH", path.c_str(), 1);
  }
  SavedCwdAndPath(const SavedCwdAndPath&) = delete;
  SavedCwdAndPath& operator=(const SavedCwdAndPath&) = delete;
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
