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

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
