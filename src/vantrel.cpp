// Vantrel's entry: runs the stages in order. Start-up may end the process itself; after
// the connect every way out is TidyUp, so the pump never returns.
#include "mq/connection.h"
#include "mq/interrupts.h"
#include "pump/pump.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  vantrel::IgnoreBrokenPipes();  // before the first log record can meet a closed pipe
  // Lives until the process exits: neither SetUp's exits nor TidyUp unwind main.
  static vantrel::StartUpResult startup = vantrel::StartUp(argc, argv);
  vantrel::SetUp(startup);
  vantrel::RunPump(startup.options);
}
