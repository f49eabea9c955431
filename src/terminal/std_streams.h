// Standard input, output and error as C++ streams, built on first use.
//
// The <iostream> objects cost every run the set-up of the whole C++ locale
// before main; these cost it only to runs that print through them.
#pragma once

#include <iosfwd>
#include <string>

namespace terminal {

// Writes go straight to stdout, as std::cout synchronised with stdio does.
std::ostream& Stdout();
// Flushed after every write, as std::cerr is; flushes Stdout first.
std::ostream& Stderr();
// Reads from stdin; flushes Stdout first.
std::istream& Stdin();

// Flushes standard output and reports whether everything written reached
// it: "write error: REASON" when a write failed (a full disk, a closed
// descriptor), so a run never ends in success with its output lost.
std::string FlushStdout();

}  // namespace terminal
