// The console interface of a command run: messages, the OK and FAILED
// banners, a question, hidden input, data for standard output.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/format.h"

namespace terminal {

class UI {
 public:
  virtual ~UI() = default;
  // A question, answered by one line with the spaces around it trimmed.
  virtual std::string Ask(std::string_view tmpl, const base::Args& args = {}) = 0;
  // The same with the echo off, asked on the terminal itself: how the
  // commands ask for a pre-shared key. No value when standard input is no
  // terminal (nothing is asked); an empty one for an empty line or the end
  // of the input.
  virtual std::optional<std::string> AskForPassword(std::string_view tmpl, const base::Args& args = {}) = 0;
  // Prints FAILED, the message and an empty line and traces both; the caller
  // ends the run.
  virtual void Failed(std::string_view tmpl, const base::Args& args = {}) = 0;
  // The same for a message as it is, no template read: a message may be as
  // large as an answer's body.
  virtual void FailedText(std::string_view text) = 0;
  virtual void Ok() = 0;
  virtual void Say(std::string_view tmpl, const base::Args& args = {}) = 0;
  // Lines as they are, each with its newline, no template read: the lines
  // of a long table.
  virtual void SayLines(std::string_view lines) = 0;
  virtual void Warn(std::string_view tmpl, const base::Args& args = {}) = 0;

  // Data for a program or a reader (a JSON document, a command's help, the
  // option listing): standard output, wherever the messages go.
  virtual void WriteOutput(std::string_view data) = 0;
  // A complaint for standard error (the option parser's).
  virtual void Diagnose(std::string_view text) = 0;
  // Sends what standard output holds on its way, so that a progress line is
  // seen before a slow exchange.
  virtual void Flush() = 0;
};

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out);

// The process-wide UI over standard input and output.
UI& StdUI();
// The same over standard error, questions included: for runs whose
// standard output carries data for a program.
UI& StdErrUI();

}  // namespace terminal
