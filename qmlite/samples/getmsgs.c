/*
 * getmsgs: gets the messages of a queue and prints them, one a line.
 *
 *   getmsgs QNAME [QMNAME [WAIT_SECONDS]]
 *
 * It waits up to WAIT_SECONDS (default 15) for each message and ends when none came in
 * that time. Each get is outside syncpoint and converts to the queue manager's CCSID.
 */
#include <stdlib.h>

#include "sample.h"

int main(int argc, char** argv) {
  MQOD od = {MQOD_DEFAULT};
  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  MQHCONN hcon = MQHC_UNUSABLE_HCONN;
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  MQLONG compcode, reason, connreason, messlen;
  MQLONG status;
  char buffer[65536];

  printf("getmsgs start\n");
  if (argc < 2) {
    printf("usage: getmsgs QNAME [QMNAME [WAIT_SECONDS]]\n");
    return 91;
  }
  status = sample_connect(argc > 2 ? argv[2] : "", &hcon, &connreason);
  if (status != 0) return (int)status;
  status = sample_open(hcon, &od, argv[1], MQOO_INPUT_AS_Q_DEF, &hobj);

  gmo.Version = MQGMO_VERSION_2; /* for MatchOptions: any message */
  gmo.MatchOptions = MQMO_NONE;
  gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT | MQGMO_CONVERT | MQGMO_FAIL_IF_QUIESCING;
  gmo.WaitInterval = (MQLONG)(argc > 3 ? strtol(argv[3], NULL, 10) : 15) * 1000;
  while (status == 0) {
    md.Encoding = MQENC_NATIVE;
    md.CodedCharSetId = MQCCSI_Q_MGR;
    MQGET(hcon, hobj, &md, &gmo, (MQLONG)sizeof buffer - 1, buffer, &messlen, &compcode, &reason);
    if (reason == MQRC_NO_MSG_AVAILABLE) {
      printf("no more messages\n");
      break;
    }
    if (compcode == MQCC_FAILED) {
      printf("MQGET ended with reason code %d\n", (int)reason);
      status = reason;
      break;
    }
    buffer[messlen] = '\0';
    printf("message <%s>\n", buffer);
  }

  sample_close(hcon, &hobj);
  sample_disconnect(&hcon, connreason);
  printf("getmsgs end\n");
  return (int)status;
}
