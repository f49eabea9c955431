// A private home for each test: temporary HOME, ZELCORA_HOME and CF_HOME as
// the variables a run reads, plus small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "common/test_support.h"
#include "runtime/files.h"

namespace base {
// Readable failures for error values.
inline void PrintTo(const Error& err, std::ostream* os) { *os << "Error(\"" << err.Message() << "\")"; }
}  // namespace base

namespace runtime_test {

using test_support::ReadFile;
using test_support::ScopedEnv;

inline void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline unsigned Mode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Names of the entries of a directory, sorted.
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HomeTest : public ::testing::Test {
 protected:
  HomeTest() : root_(MakeTempDir()) {}
  ~HomeTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::string& Root() const { return root_; }
  // HOME, ZELCORA_HOME and CF_HOME in the test's directory, the others unset.
  runtime::HomeVariables Variables() const {
    return {.home = root_ + "/home", .zelcora_home = root_ + "/zhome", .cf_home = root_ + "/cfhome"};
  }
  std::string HostDir() const { return root_ + "/zhome/.zelcora"; }
  std::string HostFile() const { return HostDir() + "/config.json"; }
  std::string CfFile() const { return root_ + "/cfhome/.cf/config.json"; }

 private:
  static std::string MakeTempDir() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/runtime_test_XXXXXX";
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    return tmpl;
  }

  std::string root_;
};

}  // namespace runtime_test
