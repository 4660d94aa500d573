// Vantrel's entry: runs the stages in order. Start-up may end the process itself.
#include "startup/startup.h"

int main(int argc, char** argv) {
  vantrel::StartUpResult startup = vantrel::StartUp(argc, argv);
  (void)startup;
  return 0;
}
