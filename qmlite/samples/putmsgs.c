/*
 * putmsgs: puts each line of standard input on a queue as one message.
 *
 *   putmsgs QNAME [QMNAME]
 *
 * A blank line, or the end of the input, ends it. Each message is a string (MQFMT_STRING),
 * put outside syncpoint, persistent or not as the queue's DEFPSIST says.
 */
#include "sample.h"

int main(int argc, char** argv) {
  MQOD od = {MQOD_DEFAULT};
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  MQHCONN hcon = MQHC_UNUSABLE_HCONN;
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  MQLONG compcode, reason, connreason;
  MQLONG status;
  char line[1024];

  printf("putmsgs start\n");
  if (argc < 2) {
    printf("usage: putmsgs QNAME [QMNAME]\n");
    return 91;
  }
  status = sample_connect(argc > 2 ? argv[2] : "", &hcon, &connreason);
  if (status != 0) return (int)status;
  status = sample_open(hcon, &od, argv[1], MQOO_OUTPUT, &hobj);

  memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
  pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID | MQPMO_FAIL_IF_QUIESCING;
  while (status == 0 && sample_read_line(line, sizeof line)) {
    MQPUT(hcon, hobj, &md, &pmo, (MQLONG)strlen(line), line, &compcode, &reason);
    if (compcode == MQCC_FAILED) {
      printf("MQPUT ended with reason code %d\n", (int)reason);
      status = reason;
    }
  }

  sample_close(hcon, &hobj);
  sample_disconnect(&hcon, connreason);
  printf("putmsgs end\n");
  return (int)status;
}
