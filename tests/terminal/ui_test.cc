/*
 * Tests the UI that NewUI builds over an input and an output stream. Say, Ok, Warn and Failed
 * write to the output stream. Ask and AskForPassword print their prompt on process standard output
 * and read the answer from the input stream. AskForPassword first checks that descriptor 0 is a
 * terminal. It turns off echo and catches job-control signals only during the read, then restores
 * both. The fixture keeps colour off unless a test turns it on.
 */
#include "terminal/ui.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "redirect.h"
#include "scoped_env.h"
#include "trace/trace.h"

namespace terminal {
namespace {

using terminal_test::CaptureStdout;
using terminal_test::Pty;
using terminal_test::ScopedColor;
using terminal_test::ScopedFd;

// Keeps the entries of the process-wide log during its scope.
class RecordingLogger : public trace::Printer {
 public:
  // Each call becomes one entry, so the test can compare exactly what was logged, call by call.
  explicit RecordingLogger(std::vector<std::string>* entries) : entries_(entries) {}
  void Print(std::string_view text) override { entries_->emplace_back(text); }
  void Printf(std::string_view format, const base::Args& args) override {
    entries_->push_back(base::Sprintf(format, args));
  }
  void Println(std::string_view text) override { entries_->emplace_back(text); }
  void Write(std::string_view text) override { entries_->emplace_back(text); }

 private:
  std::vector<std::string>* entries_;
};

class UITest : public testing::Test {
 protected:
  std::istringstream in_;
  std::ostringstream out_;
  // ui_ is built after in_ and out_ because it is declared after them; color_ forces colour off
  // for each test and restores the choice when the fixture ends.
  std::unique_ptr<UI> ui_ = NewUI(in_, out_);
  ScopedColor color_{false};
};

TEST_F(UITest, SayFormatsTemplateWithNewline) {
  ui_->Say("");
  ui_->Say("a");
  // The argument is inserted as is: its "%25" is not read as a format.
  ui_->Say("%s", {"100%25 done"});
  ui_->Say("Creating %s '%s'...", {"ike", "n"});
  EXPECT_EQ(out_.str(), "\na\n100%25 done\nCreating ike 'n'...\n");
}

TEST_F(UITest, BannersAndColouredMessages) {
  ui_->Ok();
  // "%%" in the template prints a single '%'; with colour on, Warn colours the whole message.
  ui_->Warn("50%% %s", {"x"});
  {
    ScopedColor on(true);
    ui_->Ok();
    ui_->Warn("50%% %s", {"x"});
  }
  EXPECT_EQ(out_.str(),
            "OK\n50% x\n"
            "\x1B[1;32mOK\x1B[0m\n\x1B[1;35m50% x\x1B[0m\n");
}

TEST_F(UITest, FailedPrintsTracesAndReturns) {
  std::vector<std::string> entries;
  trace::SetLogger(std::make_unique<RecordingLogger>(&entries));
  for (bool colour : {false, true}) {
    ScopedColor c(colour);
    out_.str("");
    // Failed writes the banner, the message and a blank line. It also sends the banner and the
    // message to the trace logger, without colour codes even when colour is on.
    ui_->Failed("%s", {"https://x/a%20b failed"});
    std::string banner = colour ? "\x1B[1;31mFAILED\x1B[0m" : "FAILED";
    EXPECT_EQ(out_.str(), banner + "\nhttps://x/a%20b failed\n\n");
  }
  // nullptr puts back the null logger, so later tests do not write into entries.
  trace::SetLogger(nullptr);
  EXPECT_EQ(entries, (std::vector<std::string>{"FAILED", "https://x/a%20b failed", "FAILED",
                                               "https://x/a%20b failed"}));
}

TEST_F(UITest, AskWritesToStandardOutputAndTrimsTheLine) {
  // The answer is trimmed of leading and trailing blanks and tabs. Each prompt goes to standard
  // output as a newline, the prompt and "> ".
  in_.str("  hello world \t\nnext\n");
  CaptureStdout cout;
  EXPECT_EQ(ui_->Ask("Name%s", {"?"}), "hello world");
  EXPECT_EQ(ui_->Ask("Again"), "next");
  EXPECT_EQ(cout.Text(), "\nName?> \nAgain> ");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(UITest, AskWithoutNewlineIsEmpty) {
  in_.str("partial");
  CaptureStdout cout;
  // A last line with no newline counts as no answer, and so does a read at the end of the input.
  EXPECT_EQ(ui_->Ask("Q"), "");
  EXPECT_EQ(ui_->Ask("Q"), "");  // and so is the end of the input
}

TEST_F(UITest, PasswordFromNonTerminalIsNoneWithoutPrompt) {
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  in_.str("secret\n");
  CaptureStdout cout;
  {
    // /dev/null on descriptor 0 is not a terminal. No prompt is printed and nothing is read, even
    // though in_ holds "secret\n".
    ScopedFd stdin0(0, null);
    EXPECT_EQ(ui_->AskForPassword("Password"), std::nullopt);
  }
  close(null);
  EXPECT_EQ(cout.Text(), "");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(UITest, PasswordOnTerminalHidesEchoThenRestoresIt) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.slave, &mode), 0);
  ASSERT_TRUE(mode.c_lflag & ECHO);

  // The answer comes from the UI's own stream; the echo is switched on fd 0.
  struct EchoSpy : std::streambuf {
    std::string data = "s3cret\n";
    size_t pos = 0;
    char ch = 0;
    int fd = -1;
    bool echo_during_read = true;
    int_type underflow() override {
      termios now{};
      tcgetattr(fd, &now);
      echo_during_read = echo_during_read && (now.c_lflag & ECHO);
      if (pos >= data.size()) return traits_type::eof();
      ch = data[pos++];
      setg(&ch, &ch, &ch + 1);
      return traits_type::to_int_type(ch);
    }
  } spy;
  spy.fd = pty.slave;
  std::istream in(&spy);
  auto ui = NewUI(in, out_);
  CaptureStdout cout;
  {
    ScopedFd stdin0(0, pty.slave);
    EXPECT_EQ(ui->AskForPassword("Password"), "s3cret");
  }
  EXPECT_FALSE(spy.echo_during_read);
  EXPECT_EQ(cout.Text(), "\nPassword> ");
  // The UI's output stream gets a single newline after the password.
  EXPECT_EQ(out_.str(), "\n");
  ASSERT_EQ(tcgetattr(pty.slave, &mode), 0);
  EXPECT_TRUE(mode.c_lflag & ECHO);
}

// The job-control signals have the prompt's handlers only while the key is
// read, and only where they had their default action: afterwards each has
// the disposition it had before.
TEST_F(UITest, StopSignalsAreCaughtOnlyWhileTheKeyIsRead) {
  constexpr int kSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
  auto handler = [](int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
  };
  struct Spy : std::streambuf {
    std::string data = "k\n";
    size_t pos = 0;
    char ch = 0;
    std::function<void()> on_read;
    int_type underflow() override {
      on_read();
      if (pos >= data.size()) return traits_type::eof();
      ch = data[pos++];
      setg(&ch, &ch, &ch + 1);
      return traits_type::to_int_type(ch);
    }
  };
  // Runs once with all four signals at their default, and once with SIGTSTP ignored beforehand,
  // which must stay ignored throughout.
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGTSTP ignored" : "all default");
    struct sigaction found {};
    found.sa_handler = ignored ? SIG_IGN : SIG_DFL;
    sigaction(SIGTSTP, &found, nullptr);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    Spy spy;
    // Each as it should be at every read: the prompt's handler, or still ignored.
    std::vector<bool> caught(std::size(kSignals), true);
    spy.on_read = [&] {
      for (size_t i = 0; i < std::size(kSignals); ++i) {
        const bool expect_caught = !(ignored && kSignals[i] == SIGTSTP);
        const auto now = handler(kSignals[i]);
        // Caught means a handler other than SIG_DFL or SIG_IGN; one bad read clears the flag for
        // good.
        caught[i] = caught[i] && (expect_caught ? now != SIG_DFL && now != SIG_IGN : now == SIG_IGN);
      }
    };
    std::istream in(&spy);
    auto ui = NewUI(in, out_);
    CaptureStdout cout;
    {
      ScopedFd stdin0(0, pty.slave);
      EXPECT_EQ(ui->AskForPassword("Key"), "k");
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      EXPECT_TRUE(caught[i]) << strsignal(kSignals[i]);
      EXPECT_EQ(handler(kSignals[i]), ignored && kSignals[i] == SIGTSTP ? SIG_IGN : SIG_DFL)
          << strsignal(kSignals[i]);
    }
  }
  // SIGTSTP goes back to its default so the ignored disposition does not leak into later tests.
  struct sigaction restored {};
  restored.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &restored, nullptr);
}

}  // namespace
}  // namespace terminal
