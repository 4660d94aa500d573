// The program's chosen ends. std::exit flushes and closes the C streams; the log is
// flushed first so that its records come before the last text on standard error.
#include "base/exit_message.h"

#include <cstdlib>

#include "base/log.h"

namespace vantrel {

[[noreturn]] void ExitWithText(int status, std::FILE* stream, const std::string& text) {
  FlushLog();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  std::exit(status);
}

[[noreturn]] void ExitWith(const std::optional<std::string>& exitMsg) {
  if (!exitMsg) ExitWithText(EXIT_SUCCESS, stderr, "");
  ExitWithText(EXIT_FAILURE, stderr, *exitMsg + "\n");
}

}  // namespace vantrel
