/*
 * respond: answers the requests on a queue, each with its text in capitals, on the queue
 * its ReplyToQ names.
 *
 *   respond QNAME [QMNAME [WAIT_SECONDS]]
 *
 * It ends when no request came for WAIT_SECONDS (default 15). The get of a request and the
 * put of its reply are one unit of work. The reply's CorrelId is the request's MsgId, or
 * its CorrelId when the request asks for MQRO_PASS_CORREL_ID; its MsgId is new unless the
 * request asks for MQRO_PASS_MSG_ID. A message that is not a request is dropped.
 */
#include <ctype.h>
#include <stdlib.h>

#include "sample.h"

int main(int argc, char** argv) {
  MQOD od = {MQOD_DEFAULT};
  MQOD replyod = {MQOD_DEFAULT};
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  MQHCONN hcon = MQHC_UNUSABLE_HCONN;
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  MQLONG compcode, reason, connreason, messlen, i;
  MQLONG status;
  long answered = 0;
  char buffer[65536];

  printf("respond start\n");
  if (argc < 2) {
    printf("usage: respond QNAME [QMNAME [WAIT_SECONDS]]\n");
    return 91;
  }
  status = sample_connect(argc > 2 ? argv[2] : "", &hcon, &connreason);
  if (status != 0) return (int)status;
  status = sample_open(hcon, &od, argv[1], MQOO_INPUT_SHARED, &hobj);

  gmo.Options = MQGMO_WAIT | MQGMO_SYNCPOINT | MQGMO_CONVERT | MQGMO_FAIL_IF_QUIESCING;
  gmo.WaitInterval = (MQLONG)(argc > 3 ? strtol(argv[3], NULL, 10) : 15) * 1000;
  while (status == 0) {
    memcpy(md.MsgId, MQMI_NONE, sizeof md.MsgId);
    memcpy(md.CorrelId, MQCI_NONE, sizeof md.CorrelId);
    md.Encoding = MQENC_NATIVE;
    md.CodedCharSetId = MQCCSI_Q_MGR;
    MQGET(hcon, hobj, &md, &gmo, (MQLONG)sizeof buffer, buffer, &messlen, &compcode, &reason);
    if (reason == MQRC_NO_MSG_AVAILABLE) break;
    if (compcode == MQCC_FAILED) {
      printf("MQGET ended with reason code %d\n", (int)reason);
      status = reason;
      break;
    }

    if (md.MsgType == MQMT_REQUEST) {
      for (i = 0; i < messlen; ++i) buffer[i] = (char)toupper((unsigned char)buffer[i]);
      md.MsgType = MQMT_REPLY;
      if (!(md.Report & MQRO_PASS_CORREL_ID)) memcpy(md.CorrelId, md.MsgId, sizeof md.CorrelId);
      pmo.Options = MQPMO_SYNCPOINT | MQPMO_FAIL_IF_QUIESCING;
      if (!(md.Report & MQRO_PASS_MSG_ID)) pmo.Options |= MQPMO_NEW_MSG_ID;
      md.Report = MQRO_NONE;
      memcpy(replyod.ObjectName, md.ReplyToQ, MQ_Q_NAME_LENGTH);
      memcpy(replyod.ObjectQMgrName, md.ReplyToQMgr, MQ_Q_MGR_NAME_LENGTH);
      memset(md.ReplyToQ, ' ', MQ_Q_NAME_LENGTH);
      memset(md.ReplyToQMgr, ' ', MQ_Q_MGR_NAME_LENGTH);
      MQPUT1(hcon, &replyod, &md, &pmo, messlen, buffer, &compcode, &reason);
      if (compcode == MQCC_FAILED) {
        printf("MQPUT1 ended with reason code %d\n", (int)reason);
      } else {
        ++answered;
      }
    }
    MQCMIT(hcon, &compcode, &reason);
    if (compcode == MQCC_FAILED) {
      printf("MQCMIT ended with reason code %d\n", (int)reason);
      status = reason;
    }
  }
  printf("%ld requests answered\n", answered);

  sample_close(hcon, &hobj);
  sample_disconnect(&hcon, connreason);
  printf("respond end\n");
  return (int)status;
}
