// SIGINT and SIGTERM get their default action: the process dies by the signal, with the
// status a shell expects (130, 143), and its open unit of work is backed out by the
// queue manager. SIGPIPE is ignored: the write that met the closed pipe fails instead.
#include "mq/interrupts.h"

#include <csignal>

namespace vantrel {

void IgnoreBrokenPipes() {
#ifdef SIGPIPE  // Windows has no SIGPIPE: a broken pipe or connection is an error there
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void LetInterruptsEndTheProcess() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace vantrel
