// SIGINT and SIGTERM keep (or get back) their default action, so no handler of this
// process can ever run code, such as a commit, after an interrupt.
#include "mq/interrupts.h"

#include <csignal>
#include <initializer_list>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace vantrel {

void LetInterruptsEndTheProcess() {
#if defined(_WIN32)
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
#else
  for (int signo : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signo, nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signo, &fallback, nullptr);
  }
#endif
}

}  // namespace vantrel
