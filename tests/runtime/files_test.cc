/*
 * Tests home-directory resolution against a table of environment values. Also tests
 * DiskPersistor's Save and Load on real files under each test's Root(). Save is expected to make
 * private directories and files, replace content without leaving temporary files, keep the mode of
 * an existing target, write through symlinks, and keep the old content when a write fails. Load is
 * expected to refuse non-regular files and documents nested too deeply, and to leave its target
 * untouched on any failure.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fixture.h"
#include "runtime/cf_tool.h"

namespace runtime {
namespace {

using runtime_test::Entries;
using runtime_test::HomeTest;
using runtime_test::Mode;
using runtime_test::ReadFile;
using runtime_test::WriteFile;

// The home directory of this user's entry in the password database.
std::string PasswordHome() {
  const struct passwd* entry = getpwuid(getuid());
  // Both a missing entry and a missing directory give "".
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(DirectoriesTest, FollowTheEnvironment) {
  ASSERT_FALSE(PasswordHome().empty()) << "the tests need a user with a home directory";
  struct Case {
    const char* zelcora_home;
    const char* home_drive;
    const char* home_path;
    const char* user_profile;
    const char* home;
    std::string config_dir;
  };
  // The cases show the order of precedence: the variable holding "/d" first, then home_drive
  // joined to home_path as plain text, then home_path, user_profile and home. The password
  // database comes last. Empty values count as unset, and the first path is normalised:
  // "/d//x/./y/.." becomes "/d/x".
  const Case cases[] = {
      {"/d", "C:", "/Users/ann", "/p", "/h", "/d/.zelcora"},
      {"/d/", nullptr, nullptr, nullptr, nullptr, "/d/.zelcora"},
      {"/d//x/./y/..", nullptr, nullptr, nullptr, nullptr, "/d/x/.zelcora"},
      {"", "C:", "/Users/ann", "/p", "/h", "C:/Users/ann/.zelcora"},  // joined as plain text
      {nullptr, nullptr, "/Users/ann", "/p", "/h", "/Users/ann/.zelcora"},
      {nullptr, nullptr, nullptr, "/p", "/h", "/p/.zelcora"},
      {nullptr, "", "", "", "/h", "/h/.zelcora"},
      // No home from the environment: the password database's, never the current directory.
      {nullptr, nullptr, nullptr, nullptr, nullptr, PasswordHome() + "/.zelcora"},
      {"", "", "", "", "", PasswordHome() + "/.zelcora"},
  };
  for (const Case& c : cases) {
    // nullptr and "" both become "", so the table cannot tell unset from empty.
    auto value = [](const char* v) { return std::string(v ? v : ""); };
    HomeVariables variables;
    variables.zelcora_home = value(c.zelcora_home);
    variables.home_drive = value(c.home_drive);
    variables.home_path = value(c.home_path);
    variables.user_profile = value(c.user_profile);
    variables.home = value(c.home);
    SCOPED_TRACE(c.config_dir);
    const HomeDirs dirs = ResolveHomeDirs(variables);
    EXPECT_EQ(*dirs.host_dir, c.config_dir);
    // The plug-in directory is plugins/<name> under the resolved directory.
    EXPECT_EQ(*PluginDir(dirs.host_dir, "P"), c.config_dir + "/plugins/P");
  }
}

using DiskPersistorTest = HomeTest;

TEST_F(DiskPersistorTest, SaveCreatesPrivateDirectoriesAndFile) {
  const std::string dir = Root() + "/a/b";
  const std::string path = dir + "/c.json";
  // The invalid byte \xff is written as U+FFFD (EF BF BD). ordered_json keeps b, a, s in insertion
  // order, and the output is indented two spaces with no trailing newline.
  nlohmann::ordered_json value = {{"b", 1}, {"a", {1}}, {"s", "x\xff"}};
  ASSERT_FALSE(DiskPersistor(path).Save(value));

  EXPECT_EQ(ReadFile(path), "{\n  \"b\": 1,\n  \"a\": [\n    1\n  ],\n  \"s\": \"x\xEF\xBF\xBD\"\n}");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(Root() + "/a"), 0700u);
  EXPECT_EQ(Mode(dir), 0700u);
  // A temporary file would show up here if Save did not rename it into place or clean it up.
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"c.json"});  // no temporary file left

  nlohmann::ordered_json loaded;
  ASSERT_FALSE(DiskPersistor(path).Load(loaded));
  EXPECT_EQ(loaded.dump(), "{\"b\":1,\"a\":[1],\"s\":\"x\xEF\xBF\xBD\"}");
}

// Saving through a symlink rewrites the target, keeps its 0640 rather than applying 0600, and
// leaves the link a link.
TEST_F(DiskPersistorTest, SaveKeepsModeOfExistingFileAndFollowsLinks) {
  const std::string real = Root() + "/real.json";
  WriteFile(real, "{}");
  chmod(real.c_str(), 0640);
  const std::string link = Root() + "/link.json";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);

  ASSERT_FALSE(DiskPersistor(link).Save({{"k", "v"}}));
  EXPECT_EQ(ReadFile(real), "{\n  \"k\": \"v\"\n}");
  EXPECT_EQ(Mode(real), 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(DiskPersistorTest, LoadErrors) {
  nlohmann::ordered_json target = {{"kept", true}};
  const std::string missing = Root() + "/missing.json";
  base::Error err = DiskPersistor(missing).Load(target);
  EXPECT_EQ(err.Message(), "open " + missing + ": no such file or directory");
  // Only a missing file matches ErrNotExist; a directory gives a read error instead.
  EXPECT_TRUE(err.Is(ErrNotExist()));

  err = DiskPersistor(Root()).Load(target);
  EXPECT_EQ(err.Message(), "read " + Root() + ": is a directory");
  EXPECT_FALSE(err.Is(ErrNotExist()));

  // Neither blocks nor grows without end: refused before a byte is read.
  const std::string fifo = Root() + "/fifo.json";
  // A FIFO would block a reader and /dev/zero never ends, so both must be refused by file type.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(DiskPersistor(fifo).Load(target).Message(), "read " + fifo + ": not a regular file");
  const std::string zero = Root() + "/zero.json";
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  EXPECT_EQ(DiskPersistor(zero).Load(target).Message(), "read " + zero + ": not a regular file");

  WriteFile(Root() + "/bad.json", "{\"a\":");
  err = DiskPersistor(Root() + "/bad.json").Load(target);
  // Column 6 is just past the 5 bytes of {"a":.
  EXPECT_EQ(err.Message().rfind("parse error at line 1, column 6: ", 0), 0u) << err.Message();
  EXPECT_EQ(target, nlohmann::ordered_json({{"kept", true}}));  // untouched on failure
}

// Deeper documents would exhaust the stack when copied or written back.
TEST_F(DiskPersistorTest, LoadRefusesDocumentsNestedTooDeeply) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  nlohmann::ordered_json target = {{"kept", true}};
  // The object adds one level, so this file has exactly kMaxJsonDepth levels and loads, while
  // deep.json has one more and is refused.
  WriteFile(Root() + "/limit.json", "{\"a\":" + nested(kMaxJsonDepth - 1) + "}");
  ASSERT_FALSE(DiskPersistor(Root() + "/limit.json").Load(target));
  // A successful Load replaces the target whole: "kept" is gone.
  EXPECT_TRUE(target.contains("a") && !target.contains("kept"));

  target = {{"kept", true}};
  WriteFile(Root() + "/deep.json", "{\"a\":" + nested(kMaxJsonDepth) + "}");
  EXPECT_EQ(DiskPersistor(Root() + "/deep.json").Load(target).Message(), "exceeded max depth");
  // 200000 levels are refused with the same message and do not overflow the stack.
  WriteFile(Root() + "/deeper.json", nested(200000));
  EXPECT_EQ(DiskPersistor(Root() + "/deeper.json").Load(target).Message(), "exceeded max depth");
  EXPECT_EQ(target, nlohmann::ordered_json({{"kept", true}}));
}

TEST_F(DiskPersistorTest, SaveFailsWhenADirectoryInThePathIsAFile) {
  WriteFile(Root() + "/file", "x");
  base::Error err = DiskPersistor(Root() + "/file/sub/c.json").Save({});
  // The error names the first path component that is not a directory.
  EXPECT_EQ(err.Message(), "mkdir " + Root() + "/file: not a directory");
}

// A write that fails half-way (here: a file size limit, as on a full disk)
// must leave the old file whole.
TEST_F(DiskPersistorTest, FailedWriteKeepsOldContent) {
  const std::string path = Root() + "/c.json";
  const std::string old = "{\n  \"old\": true\n}";
  WriteFile(path, old);

  // The file size limit of 64 bytes makes the write fail with EFBIG. Ignoring SIGXFSZ keeps the
  // process from being killed. Both are restored before any expectation runs.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  base::Error err = DiskPersistor(path).Save({{"new", std::string(1000, 'x')}});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_EQ(err.Message(), "write " + path + ": file too large");
  EXPECT_EQ(ReadFile(path), old);
  // The failed temporary file is gone too.
  EXPECT_EQ(Entries(Root()), std::vector<std::string>{"c.json"});
}

}  // namespace
}  // namespace runtime
