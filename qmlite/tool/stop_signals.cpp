// Stop requests as a flag: POSIX sigaction handlers, or a Windows console control handler.
#include "stop_signals.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace qmlite {

#ifdef _WIN32

namespace {

// Set on the thread Windows starts for the handler, read by the monitor's loop.
volatile LONG g_stop = 0;

// Windows ends the process when the handler of a console close returns, and at the
// latest about five seconds after the close.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI NoteStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_stop, 1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      InterlockedExchange(&g_stop, 1);
      // Holds off the end so that the monitor's loop, which sees the flag within a
      // quarter second, ends in order and exits first.
      Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchStopSignals() { SetConsoleCtrlHandler(&NoteStop, TRUE); }

bool StopRequested() { return InterlockedCompareExchange(&g_stop, 0, 0) != 0; }

#else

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

#endif

}  // namespace qmlite
