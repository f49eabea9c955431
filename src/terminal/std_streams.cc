/*
 * Standard streams for C++ code built on unbuffered stream buffers that forward every operation to
 * the C streams, so C and C++ output interleave in call order. Write failures on standard output
 * are recorded with their first errno, which FlushStdout later turns into one message. Stderr and
 * Stdin are tied to Stdout so it is flushed before messages or reads.
 */
#include "terminal/std_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>

namespace terminal {
namespace {

// The reason of the first failed write to standard output: later calls find
// only the stream's error flag.
int& FirstStdoutError() {
  static int first = 0;
  return first;
}

// Keeps errno as the reason when `failed` and standard output failed first.
bool Noted(std::FILE* file, bool failed) {
  // Only the first failure is kept; later failures would otherwise replace the original reason.
  if (failed && file == stdout && FirstStdoutError() == 0) FirstStdoutError() = errno;
  return failed;
}

// An unbuffered stream buffer over a C stream, so C++ and C writes keep
// their order.
class StdioBuf : public std::streambuf {
 public:
  // No put area is set, so each character goes straight to overflow or xsputn.
  explicit StdioBuf(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    // Cleared so Noted records only what this call set, or 0 when the C library set nothing.
    errno = 0;
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      // An eof argument asks for a flush; success returns something other than eof.
      return Noted(file_, std::fflush(file_) != 0) ? traits_type::eof() : traits_type::not_eof(c);
    }
    return Noted(file_, std::fputc(static_cast<unsigned char>(traits_type::to_char_type(c)), file_) == EOF)
               ? traits_type::eof()
               : c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    errno = 0;
    size_t written = std::fwrite(text, 1, static_cast<size_t>(count), file_);
    Noted(file_, written < static_cast<size_t>(count));
    return static_cast<std::streamsize>(written);
  }

  int sync() override {
    errno = 0;
    return Noted(file_, std::fflush(file_) != 0) ? -1 : 0;
  }

  int_type underflow() override {
    int c = std::getc(file_);
    if (c == EOF) return traits_type::eof();
    // Pushed back, since underflow only peeks: the next uflow still reads this character.
    std::ungetc(c, file_);
    return traits_type::to_int_type(static_cast<char>(c));
  }

  int_type uflow() override {
    int c = std::getc(file_);
    return c == EOF ? traits_type::eof() : traits_type::to_int_type(static_cast<char>(c));
  }

  int_type pbackfail(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    return std::ungetc(static_cast<unsigned char>(traits_type::to_char_type(c)), file_) == EOF
               ? traits_type::eof()
               : c;
  }

  std::streamsize xsgetn(char* text, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fread(text, 1, static_cast<size_t>(count), file_));
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::string FlushStdout() {
  errno = 0;
  Noted(stdout, std::fflush(stdout) != 0);
  // The error flag also covers failures Noted never saw, hence the fallback text when no reason
  // was recorded.
  if (!std::ferror(stdout)) return "";
  const int first_err = FirstStdoutError();
  return "write error: " + std::string(first_err ? std::strerror(first_err) : "output could not be written");
}

// Never destroyed: code running at exit may still print.
std::ostream& Stdout() {
  static std::ostream* out = new std::ostream(new StdioBuf(stdout));
  return *out;
}

std::ostream& Stderr() {
  static std::ostream* err = [] {
    auto* stream = new std::ostream(new StdioBuf(stderr));
    // Flushed after each output operation, with standard output flushed first through the tie, so
    // both keep their order.
    stream->setf(std::ios_base::unitbuf);
    stream->tie(&Stdout());
    return stream;
  }();
  return *err;
}

std::istream& Stdin() {
  static std::istream* in = [] {
    auto* stream = new std::istream(new StdioBuf(stdin));
    // Tied so a prompt written to Stdout is flushed before input is read.
    stream->tie(&Stdout());
    return stream;
  }();
  return *in;
}

}  // namespace terminal
