// Entry point of the `qmlite` administration tool; everything else is in commands.cpp.
#include <csignal>
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  // A closed pipe on stdout must end in an error message, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  return qmlite::RunTool(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                         std::cerr);
}
