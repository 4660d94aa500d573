// The MQI calls of one of vantrel's ways of disposing of a message, and nothing else:
// connect, open, the program's own whole-message get, then a commit ("deliver"), a put
// to the backout queue and a commit ("move"), or the trigger switch and a back out
// ("refuse"). The large-message test measures it beside vantrel, to tell the queue
// manager's memory from the program's own.
//   usage: mq_calls_alone QM QUEUE BACKOUT-QUEUE deliver|move|refuse
#include <cmqc.h>

#include <cstdio>
#include <exception>
#include <string>

#include "mq/mqi.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: mq_calls_alone QM QUEUE BACKOUT-QUEUE deliver|move|refuse\n", stderr);
    return 2;
  }
  const std::string disposal = argv[4];
  try {
    MQHCONN qmgr = vantrel::Connect(argv[1], "", "");
    MQHOBJ queue = vantrel::Open(qmgr, argv[2],
                                 MQOO_INQUIRE | MQOO_SET | MQOO_INPUT_AS_Q_DEF |
                                     MQOO_SAVE_ALL_CONTEXT | MQOO_FAIL_IF_QUIESCING);
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_CONVERT | MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING;
    vantrel::MessageBuffer message;
    vantrel::Get(qmgr, queue, md, gmo, message);
    if (disposal == "deliver") {
      vantrel::Commit(qmgr);
    } else if (disposal == "move") {
      MQPMO pmo = {MQPMO_DEFAULT};
      pmo.Options = MQPMO_PASS_ALL_CONTEXT | MQPMO_SYNCPOINT | MQPMO_FAIL_IF_QUIESCING;
      pmo.Context = queue;
      vantrel::PutOne(qmgr, argv[3], md, pmo, message.view());
      vantrel::Commit(qmgr);
    } else if (disposal == "refuse") {
      vantrel::SetNumber(qmgr, queue, MQIA_TRIGGER_CONTROL, MQTC_OFF);
      vantrel::Backout(qmgr);
    } else {
      std::fprintf(stderr, "unknown disposal '%s'\n", disposal.c_str());
      return 2;
    }
    vantrel::Close(qmgr, queue);
    vantrel::Disconnect(qmgr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
