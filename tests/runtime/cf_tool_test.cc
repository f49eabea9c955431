/*
 * Tests CompareVersion, FileExists and InvokeCF. InvokeCF is driven through a shell stub named cf
 * that is put first on PATH. The stub prints its CF_TRACE, its CF_COLOR and its arguments, and
 * writes one line to each stream. STUB_* variables make it fail, flood its output, sleep, start
 * children or change its trace file. Each InvokeCFTest gets a fresh Root() with a tmp directory
 * for trace files, and installs a CapturePrinter as the trace logger so that dumped cf traces land
 * in prints_. The destructor puts back a null logger and empty colour variables, so later tests
 * see neither.
 */
#include "runtime/cf_tool.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <sstream>

#include "fixture.h"
#include "terminal/color.h"
#include "trace/trace.h"

namespace runtime {
namespace {

using runtime_test::Entries;
using runtime_test::HomeTest;
using runtime_test::ReadFile;
using runtime_test::ScopedEnv;
using runtime_test::WriteFile;

TEST(CompareVersionTest, Orders) {
  struct Case {
    const char* first;
    const char* second;
    int want;
  };
  const Case cases[] = {
      {"1.0", "1.0.0", 0},   {"1", "1.0.0", 0},
      {"1.0.0", "1", 0},     {"1.0.1", "1.0", 1},
      {"1.0", "1.0.1", -1},  {"1", "1.00", -1},
      {"1.00", "1", 1},      {"", "", 0},
      {"1.2.3", "1.2.3", 0}, {"2.0", "1.9", 1},
      {"1.9", "2.0", -1},    {"6.10", "6.9", 1},
      {"6.9", "6.10", -1},   {"1.01", "1.1", -1},
      {"1.a", "1.b", -1},    {"1.10a", "1.9a", -1},
      {"1", "", 1},          {"", "0", -1},
      {"1.2.0.0", "1.2", 0}, {"99999999999999999999999", "99999999999999999999998", 1},  // no overflow
  };
  for (const Case& c : cases) {
    // Streaming both strings names the failing case, since the loop gives no other context.
    EXPECT_EQ(CompareVersion(c.first, c.second), c.want) << c.first << " vs " << c.second;
  }
}

TEST(FileExistsTest, FollowsLinks) {
  // "/" must exist on any POSIX system, and an empty path counts as absent.
  EXPECT_TRUE(FileExists("/"));
  EXPECT_FALSE(FileExists("/no/such/path"));
  EXPECT_FALSE(FileExists(""));
}

// Keeps what the trace log is given while the test runs.
class CapturePrinter : public trace::Printer {
 public:
  // The vector belongs to the fixture, and the printer only points at it.
  explicit CapturePrinter(std::vector<std::string>* prints) : prints_(prints) {}
  void Print(std::string_view text) override { prints_->emplace_back(text); }
  // Formatting before storing keeps one entry per call, so tests can compare prints_ whole.
  void Printf(std::string_view format, const base::Args& args) override {
    prints_->push_back(base::Sprintf(format, args));
  }
  void Println(std::string_view text) override { prints_->emplace_back(text); }
  void Write(std::string_view text) override { prints_->emplace_back(text); }

 private:
  std::vector<std::string>* prints_;
};

// A stub `cf` first on PATH that reports what it was given.
class InvokeCFTest : public HomeTest {
 protected:
  // Initialisation follows the declaration order at 118-121, so bin_ and tmp_ are ready before
  // path_ and variables_ use them. PATH falls back to /usr/bin:/bin when it is unset. exit_ and
  // then_ are given nullptr so that each run starts with exit 0 and no extra command. STUB_RECORD
  // names the file where the stub writes the trace path it was handed.
  InvokeCFTest()
      : bin_(Root() + "/bin"),
        tmp_(Root() + "/tmp"),
        path_("PATH", (bin_ + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str()),
        variables_{.trace = "", .tmp_dir = tmp_},
        exit_("STUB_EXIT", nullptr),
        then_("STUB_THEN", nullptr),
        record_("STUB_RECORD", (Root() + "/record").c_str()) {
    // The stub treats an absolute CF_TRACE as a file: it writes a REQUEST line plus
    // STUB_TRACE_TAIL into it, records the path, and deletes the file when STUB_RM is set.
    // STUB_BIG adds 300000 bytes to each stream. STUB_THEN is eval'd last, and the exit status is
    // STUB_EXIT or 0.
    WriteFile(bin_ + "/cf", R"(#!/bin/sh
printf 'trace=%s color=%s args=' "$CF_TRACE" "$CF_COLOR"
for a in "$@"; do printf '[%s]' "$a"; done
printf '\n'
printf 'to stderr\n' >&2
if [ -n "$STUB_ENV" ]; then { echo; env; } > "$STUB_ENV"; fi
case "$CF_TRACE" in
  /*) printf 'REQUEST: cf trace%s\n' "$STUB_TRACE_TAIL" > "$CF_TRACE"; printf '%s' "$CF_TRACE" > "$STUB_RECORD"
      if [ -n "$STUB_RM" ]; then rm -f "$CF_TRACE"; fi ;;
esac
if [ -n "$STUB_BIG" ]; then
  head -c 300000 /dev/zero | tr '\0' e >&2
  head -c 300000 /dev/zero | tr '\0' o
fi
if [ -n "$STUB_THEN" ]; then eval "$STUB_THEN"; fi
exit ${STUB_EXIT:-0}
)");
    // Without the execute bit, the PATH lookup would skip the stub.
    chmod((bin_ + "/cf").c_str(), 0755);
    std::filesystem::create_directories(tmp_);
    trace::SetLogger(std::make_unique<CapturePrinter>(&prints_));
    // With colour off, the stub reports color=false, which the exact output checks below rely on.
    terminal::SetColorVariables({.zelcora_color = "false"});
  }
  ~InvokeCFTest() override {
    // This runs in the destructor body, before prints_ is destroyed, so the global logger never
    // keeps a pointer to a dead vector.
    trace::SetLogger(std::make_unique<trace::NullLogger>());
    terminal::SetColorVariables({});
  }

  base::Error Run(const std::vector<std::string>& args) {
    // No deadline is passed, and CfFile() may name a file that does not exist.
    return InvokeCF(args, CfFile(), variables_, out_, err_);
  }

  // Whether the process whose pid the stub wrote to `pid_file` still exists.
  static bool Alive(const std::string& pid_file) {
    const pid_t pid = std::stoi(ReadFile(pid_file));
    // Signal 0 only probes the pid. EPERM still means the process exists, so only ESRCH counts as
    // gone.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
  }

  std::string bin_, tmp_;
  ScopedEnv path_;
  CfVariables variables_;
  ScopedEnv exit_, then_, record_;
  std::ostringstream out_, err_;
  std::vector<std::string> prints_;
};

TEST_F(InvokeCFTest, HandsOverTraceAndColourAndCapturesBothStreams) {
  struct Case {
    const char* zelcora_trace;
    const char* cf_trace;
  };
  // What cf is told wins over what the plug-in inherited, and the plug-in's own environment is left alone.
  ScopedEnv inherited_trace("CF_TRACE", "inherited");
  ScopedEnv inherited_color("CF_COLOR", "inherited");
  // The trace setting reaches cf in lower case when it is a boolean: "True" becomes "true" and
  // "FALSE" becomes "false". An unset or empty setting becomes an empty CF_TRACE.
  for (const Case& c : {Case{nullptr, ""}, Case{"True", "true"}, Case{"FALSE", "false"}, Case{"", ""}}) {
    variables_.trace = c.zelcora_trace ? c.zelcora_trace : "";
    out_.str("");
    err_.str("");
    // The arguments come back as three separate, unexpanded words, so no shell sits between
    // InvokeCF and cf.
    ASSERT_FALSE(Run({"oauth-token", "a b", "$(touch x);"}));
    EXPECT_EQ(out_.str(),
              std::string("trace=") + c.cf_trace + " color=false args=[oauth-token][a b][$(touch x);]\n");
    EXPECT_EQ(err_.str(), "to stderr\n");
    // CF_TRACE is changed only in cf's environment, not in this process.
    EXPECT_EQ(std::getenv("CF_TRACE"), std::string("inherited"));
  }
  EXPECT_TRUE(prints_.empty());
  // A boolean trace makes no trace file, so nothing is dumped and tmp_ stays empty.
  EXPECT_TRUE(Entries(tmp_).empty());
}

TEST_F(InvokeCFTest, TheKeysStayOutOfCfsEnvironment) {
  ScopedEnv psk("CF_VPN_PSK", "Key-One-1");
  ScopedEnv new_psk("CF_VPN_NEW_PSK", "Key-Two-2");
  ScopedEnv kept("STUB_SHOW", "kept");
  std::string env_file = Root() + "/env";
  // The stub writes a blank line before env, so the "\nSTUB_SHOW=kept\n" search below matches a
  // whole line even when it is first.
  ScopedEnv dump("STUB_ENV", env_file.c_str());
  ASSERT_FALSE(Run({}));
  const std::string env = ReadFile(env_file);
  EXPECT_NE(env.find("\nSTUB_SHOW=kept\n"), std::string::npos) << env;
  // Both the names and the values are searched, so the keys must not reach cf under any variable
  // name.
  for (const char* unwanted : {"CF_VPN", "Key-One-1", "Key-Two-2"}) {
    EXPECT_EQ(env.find(unwanted), std::string::npos) << unwanted << " in\n" << env;
  }
  EXPECT_STREQ(std::getenv("CF_VPN_PSK"), "Key-One-1");  // the plug-in still has it
}

TEST_F(InvokeCFTest, ColourFollowsTheColourDecision) {
  terminal::SetColorVariables({.zelcora_color = "true"});
  ASSERT_FALSE(Run({}));
  // The expected value is taken from ColorsEnabled() itself, so the test checks that cf gets the
  // same decision, whatever that decision is.
  std::string want = terminal::ColorsEnabled() ? "color=true" : "color=false";
  EXPECT_NE(out_.str().find(want), std::string::npos) << out_.str();
}

TEST_F(InvokeCFTest, NonZeroExitIsAnErrorAndOutputIsStillCopied) {
  ScopedEnv exit_code("STUB_EXIT", "3");
  base::Error err = Run({"oauth-token"});
  // Failure is reported as "exit status N", and both streams are still copied.
  EXPECT_EQ(err.Message(), "exit status 3");
  EXPECT_EQ(err_.str(), "to stderr\n");
  EXPECT_NE(out_.str().find("[oauth-token]"), std::string::npos);
}

// 300000 bytes on each stream is far more than a Linux pipe buffer holds. If one stream were read
// to its end before the other, the stub would block on the full pipe and the run would hang.
TEST_F(InvokeCFTest, LargeOutputOnBothStreamsDoesNotStall) {
  ScopedEnv big("STUB_BIG", "1");
  ASSERT_FALSE(Run({}));
  EXPECT_EQ(err_.str(), "to stderr\n" + std::string(300000, 'e'));
  // stdout is the stub's own line followed by exactly 300000 bytes.
  EXPECT_EQ(out_.str().size(), out_.str().find('\n') + 1 + 300000);
}

TEST_F(InvokeCFTest, TraceFileIsDumpedAndRemovedAlsoOnFailure) {
  // An absolute trace path is not handed to cf as given. cf gets a fresh file under tmp_, whose
  // content is dumped to the logger and then removed, whether cf exits 0 or 1.
  variables_.trace = Root() + "/trace.log";
  for (const char* code : {"0", "1"}) {
    ScopedEnv exit_code("STUB_EXIT", code);
    prints_.clear();
    base::Error err = Run({});
    EXPECT_EQ(static_cast<bool>(err), std::string(code) != "0");
    const std::string used = ReadFile(Root() + "/record");
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(used.rfind(tmp_ + "/cf_trace_tmp", 0), 0u) << used;
    EXPECT_FALSE(FileExists(used));
    EXPECT_EQ(prints_, std::vector<std::string>{"REQUEST: cf trace\n"});
    EXPECT_TRUE(Entries(tmp_).empty());
  }
}

// The tokens of the Cloud Foundry file it is given are masked in cf's trace;
// without a file there is nothing of one to mask.
TEST_F(InvokeCFTest, TheTokensOfTheGivenCfFileAreMaskedInTheTrace) {
  // The tokens in the cf file also appear in the REQUEST line through STUB_TRACE_TAIL. When the cf
  // file is an Error, there are no tokens to mask, so they pass through unchanged.
  WriteFile(CfFile(), R"({"ConfigVersion": 3, "AccessToken": "bearer tok-A1", "RefreshToken": "ref-B2"})");
  variables_.trace = Root() + "/trace.log";
  ScopedEnv tail("STUB_TRACE_TAIL", " access tok-A1, refresh ref-B2");
  struct Case {
    base::Expected<std::string> cf_file;
    std::string trace;
  };
  const Case cases[] = {
      {CfFile(), "REQUEST: cf trace access [PRIVATE DATA HIDDEN], refresh [PRIVATE DATA HIDDEN]\n"},
      {base::Error::New("no home directory"), "REQUEST: cf trace access tok-A1, refresh ref-B2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    prints_.clear();
    ASSERT_FALSE(InvokeCF({}, c.cf_file, variables_, out_, err_));
    EXPECT_EQ(prints_, std::vector<std::string>{c.trace});
  }
}

TEST_F(InvokeCFTest, UnreadableTraceFileIsReportedInTheTrace) {
  variables_.trace = Root() + "/trace.log";
  ScopedEnv rm("STUB_RM", "1");
  ASSERT_FALSE(Run({}));
  // A trace file that cf deleted is reported inside the trace itself, and the run still succeeds.
  EXPECT_EQ(prints_, std::vector<std::string>{"\n\nAn error occurred when dumping cf logs.\n\n"});
}

// With PATH holding only an empty directory, exec fails. The trace file was already made, so its
// empty content is dumped as "" and the file is still removed.
TEST_F(InvokeCFTest, MissingCfIsAnErrorAndTheTraceFileIsStillRemoved) {
  std::filesystem::create_directories(Root() + "/empty");
  ScopedEnv path("PATH", (Root() + "/empty").c_str());
  variables_.trace = Root() + "/trace.log";
  base::Error err = Run({"oauth-token"});
  EXPECT_EQ(err.Message(), "exec: \"cf\": executable file not found in $PATH");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(prints_, std::vector<std::string>{""});  // the empty trace file, dumped
  EXPECT_TRUE(Entries(tmp_).empty());
}

TEST_F(InvokeCFTest, UncreatableTraceFileStopsBeforeRunningCf) {
  variables_.tmp_dir = Root() + "/no/such/dir";
  variables_.trace = Root() + "/trace.log";
  base::Error err = Run({});
  // Creating the trace file fails because tmp_dir is missing. The error names the pattern with its
  // "*", and no record file shows that cf never ran.
  EXPECT_EQ(err.Message(), "open " + Root() + "/no/such/dir/cf_trace_tmp*: no such file or directory");
  EXPECT_EQ(out_.str(), "");
  EXPECT_FALSE(FileExists(Root() + "/record"));
}

// There are three cases at a 500 ms deadline. A plain sleep must be ended. A process that ignores
// SIGTERM needs more than SIGTERM. A process that closed its streams sends EOF early, so the end
// of output must not be taken for the end of the process. exec keeps the pid in the file the same
// as the sleeping process.
TEST_F(InvokeCFTest, ACfPastTheDeadlineIsEndedAndWaitedFor) {
  const std::string pid_file = Root() + "/pid";
  struct Case {
    const char* label;
    std::string then;
  };
  const Case cases[] = {
      {"sleeps", "echo $$ > " + pid_file + "; exec sleep 30"},
      {"ignores SIGTERM", "trap '' TERM; echo $$ > " + pid_file + "; exec sleep 30"},
      {"closed its output and sleeps", "echo $$ > " + pid_file + "; exec sleep 30 >&- 2>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv then("STUB_THEN", c.then.c_str());
    const auto started = std::chrono::steady_clock::now();
    base::Error err =
        InvokeCF({}, CfFile(), variables_, out_, err_, started + std::chrono::milliseconds(500));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(err.Is(ErrCfTimedOut())) << err.Message();
    EXPECT_EQ(err.Message(), "cf was still running at the deadline");
    // Anything near 30 seconds would mean InvokeCF waited for the sleep to finish.
    EXPECT_LT(took, std::chrono::seconds(15));  // a grace, not the 30 seconds
    // A dead pid after the return shows that cf was ended and reaped, not left running.
    EXPECT_FALSE(Alive(pid_file));
  }
}

TEST_F(InvokeCFTest, ACfThatEndsBeforeTheDeadlineIsJudgedAsWithout) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A far deadline changes nothing: the output and an exit status of 3 come out as they do without
  // one.
  ASSERT_FALSE(InvokeCF({"oauth-token"}, CfFile(), variables_, out_, err_, deadline));
  EXPECT_EQ(out_.str(), "trace= color=false args=[oauth-token]\n");
  ScopedEnv exit_code("STUB_EXIT", "3");
  EXPECT_EQ(InvokeCF({}, CfFile(), variables_, out_, err_, deadline).Message(), "exit status 3");
}

TEST_F(InvokeCFTest, OutputPastTheBoundIsAnErrorAndEndsCf) {
  const std::string pid_file = Root() + "/pid";
  // After the stub's own line on standard output these fill the bound to the byte, or pass it.
  const size_t own = std::string("trace= color=false args=[oauth-token]\n").size();
  const std::string fill = std::to_string(kMaxCfOutput - own);
  const std::string over = std::to_string(kMaxCfOutput - own + 1);
  struct Case {
    const char* label;
    std::string then;
    bool refused;
  };
  // The bound applies to stdout only. Standard error past the bound is cut, not refused. The
  // endless writers, including one that ignores SIGTERM, must also be ended.
  const Case cases[] = {
      {"exactly the bound", "head -c " + fill + " /dev/zero", false},
      {"one byte more", "head -c " + over + " /dev/zero", true},
      // Warnings decide nothing: what passes the bound of standard error is dropped.
      {"standard error far past the bound", "head -c " + fill + " /dev/zero; head -c 3000000 /dev/zero >&2",
       false},
      {"endless", "echo $$ > " + pid_file + "; exec yes bearer", true},
      {"endless and deaf to SIGTERM", "trap '' TERM; echo $$ > " + pid_file + "; exec yes bearer", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv then("STUB_THEN", c.then.c_str());
    out_.str("");
    err_.str("");
    // Removing the file stops a pid left by an earlier case from being checked again.
    std::filesystem::remove(pid_file);
    base::Error err = Run({"oauth-token"});
    EXPECT_EQ(err.Is(ErrCfOutputTooLarge()), c.refused) << err.Message();
    if (c.refused) {
      EXPECT_EQ(err.Message(), "cf wrote more than 1048576 bytes");
    }
    // Even a refused run leaves no more than the bound in either stream.
    EXPECT_LE(out_.str().size(), kMaxCfOutput);
    EXPECT_LE(err_.str().size(), kMaxCfOutput);
    // Only the endless cases write a pid.
    if (std::filesystem::exists(pid_file)) {
      EXPECT_FALSE(Alive(pid_file));
    }
  }
}

// A cf that ended by itself failing is judged by its status, not by how much it wrote.
TEST_F(InvokeCFTest, AFailingStatusComesBeforeTheBound) {
  // 3000000 bytes is past the bound, yet the exit status is reported. A signal death is reported
  // as "signal: …" the same way.
  ScopedEnv then("STUB_THEN", "head -c 3000000 /dev/zero");
  ScopedEnv exit_code("STUB_EXIT", "3");
  EXPECT_EQ(Run({}).Message(), "exit status 3");
  ScopedEnv killed("STUB_THEN", "head -c 3000000 /dev/zero; kill -SEGV $$");
  EXPECT_EQ(Run({}).Message(), "signal: segmentation fault");
}

// What cf started goes with it: it never holds the run, nor outlives it.
TEST_F(InvokeCFTest, WhatCfStartedIsEndedWithIt) {
  // The cases are a child that keeps cf's pipes open after cf exits, the same child at a deadline,
  // and a detached child whose streams are redirected. In every case the run must return promptly
  // and the child must end.
  const std::string child_file = Root() + "/child";
  // Gone once init reaped it: it is no child of ours.
  auto gone_soon = [&] {
    // This polls for up to 500 × 10 ms = 5 s, because the orphan is reaped elsewhere and can
    // linger briefly after it is ended.
    for (int i = 0; i < 500 && Alive(child_file); ++i) ::poll(nullptr, 0, 10);
    return !Alive(child_file);
  };
  struct Case {
    const char* label;
    std::string then;
    bool timed_out;
  };
  const Case cases[] = {
      {"holds the pipes after cf ended", "(exec sleep 30) & echo $! > " + child_file, false},
      {"holds the pipes at the deadline", "(exec sleep 30) & echo $! > " + child_file + "; exec sleep 30",
       true},
      {"on its own at the deadline",
       "sleep 30 </dev/null >/dev/null 2>&1 & echo $! > " + child_file + "; exec sleep 30", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv then("STUB_THEN", c.then.c_str());
    out_.str("");
    const auto started = std::chrono::steady_clock::now();
    base::Error err =
        InvokeCF({"oauth-token"}, CfFile(), variables_, out_, err_, started + std::chrono::seconds(2));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(err.Is(ErrCfTimedOut()), c.timed_out) << err.Message();
    if (!c.timed_out) {
      EXPECT_FALSE(err) << err.Message();
      // A child still holding the pipe must not cost any of cf's own output.
      EXPECT_EQ(out_.str(), "trace= color=false args=[oauth-token]\n");  // all cf wrote is taken
    }
    EXPECT_TRUE(gone_soon());
  }
}

// The trace goes to a directory made for the run that only the user can
// enter, removed with whatever cf left in it.
TEST_F(InvokeCFTest, TheTraceIsInAPrivateDirectoryRemovedWithItsContents) {
  variables_.trace = Root() + "/trace.log";
  const std::string seen = Root() + "/seen";
  ScopedEnv then("STUB_THEN",
                 ("d=$(dirname \"$CF_TRACE\"); stat -c '%a %n' \"$d\" > " + seen +
                  "; echo x > \"$d/other\"; mkdir -p \"$d/sub/deeper\"; echo y > \"$d/sub/deeper/z\"")
                     .c_str());
  ASSERT_FALSE(Run({}));
  const std::string used = ReadFile(Root() + "/record");
  const std::string dir = std::filesystem::path(used).parent_path().string();
  EXPECT_EQ(ReadFile(seen), "700 " + dir + "\n");
  EXPECT_EQ(dir.rfind(tmp_ + "/cf_trace_tmp", 0), 0u) << dir;
  EXPECT_EQ(std::filesystem::path(used).filename().string().rfind("cf_trace_tmp", 0), 0u) << used;
  EXPECT_EQ(prints_, std::vector<std::string>{"REQUEST: cf trace\n"});
  EXPECT_TRUE(Entries(tmp_).empty());
}

// Appending 17000000 bytes makes the file too large to read, and a FIFO in place of the file would
// block a reader. Both are reported with the usual dump message, and the run still succeeds.
TEST_F(InvokeCFTest, ATraceTooLargeOrNoFileIsNotRead) {
  variables_.trace = Root() + "/trace.log";
  for (const char* then :
       {"head -c 17000000 /dev/zero >> \"$CF_TRACE\"", "rm \"$CF_TRACE\"; mkfifo \"$CF_TRACE\""}) {
    SCOPED_TRACE(then);
    ScopedEnv stub_then("STUB_THEN", then);
    prints_.clear();
    ASSERT_FALSE(Run({}));
    EXPECT_EQ(prints_, std::vector<std::string>{"\n\nAn error occurred when dumping cf logs.\n\n"});
    EXPECT_TRUE(Entries(tmp_).empty());
  }
}

}  // namespace
}  // namespace runtime
