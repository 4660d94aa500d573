// SIGINT and SIGTERM get their default action: the process dies by the signal, with the
// status a shell expects (130, 143), and its open unit of work is backed out by the
// queue manager.
#include "mq/interrupts.h"

#include <csignal>

namespace vantrel {

void LetInterruptsEndTheProcess() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace vantrel
