// POSIX sigaction handlers that set a flag.
#include "stop_signals.h"

#include <csignal>

namespace qmlite {
namespace {

volatile std::sig_atomic_t g_stop = 0;

extern "C" void NoteStop(int) { g_stop = 1; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return g_stop != 0; }

}  // namespace qmlite
