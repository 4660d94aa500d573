// Vantrel's entry: runs the stages in order. Start-up may end the process itself.
#include <cstdio>

#include "startup/log.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  vantrel::StartUpResult startup = vantrel::StartUp(argc, argv);
  (void)startup;
  vantrel::FlushLog();
  std::fputs("The queue-manager stage is not built yet\n", stderr);
  return 1;
}
