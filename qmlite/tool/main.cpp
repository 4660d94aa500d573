// Entry point of the `qmlite` administration tool; everything else is in commands.cpp.
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <csignal>
#endif

#include "commands.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Message bodies go through standard input and output byte for byte: text mode would
  // turn each line feed of `get` into CR LF and end `put`'s input at a Ctrl-Z. A line's
  // CR before its LF is dropped where lines are read. (Windows has no SIGPIPE: a write to
  // a closed pipe fails, and RunTool reports the failed write.)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  // A closed pipe on stdout must end in an error message, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::ios::sync_with_stdio(false);
  return qmlite::RunTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                         std::cerr);
}
