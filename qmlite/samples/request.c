/*
 * request: puts each line of standard input on a queue as a request, and waits for its
 * reply on a dynamic queue made from a model queue.
 *
 *   request QNAME [QMNAME [MODEL [WAIT_SECONDS]]]
 *
 * Opening MODEL (default SAMPLE.REPLY.MODEL) for input creates the reply queue, named by
 * MQOD_DEFAULT's DynamicQName, AMQ.*; its name comes back in the MQOD and goes in each
 * request's ReplyToQ. A reply is matched by its CorrelId, the request's MsgId. The close
 * of the model's handle deletes a temporary dynamic reply queue.
 */
#include <stdlib.h>

#include "sample.h"

int main(int argc, char** argv) {
  MQOD od = {MQOD_DEFAULT};      /* the request queue */
  MQOD replyod = {MQOD_DEFAULT}; /* the model, then the reply queue made from it */
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  MQHCONN hcon = MQHC_UNUSABLE_HCONN;
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  MQHOBJ hreply = MQHO_UNUSABLE_HOBJ;
  MQLONG compcode, reason, connreason, messlen;
  MQLONG status;
  MQBYTE24 msgid;
  char line[1024];
  char buffer[65536];

  printf("request start\n");
  if (argc < 2) {
    printf("usage: request QNAME [QMNAME [MODEL [WAIT_SECONDS]]]\n");
    return 91;
  }
  status = sample_connect(argc > 2 ? argv[2] : "", &hcon, &connreason);
  if (status != 0) return (int)status;
  status = sample_open(hcon, &replyod, argc > 3 ? argv[3] : "SAMPLE.REPLY.MODEL",
                       MQOO_INPUT_EXCLUSIVE, &hreply);
  if (status == 0) {
    printf("reply queue %.48s\n", replyod.ObjectName);
    status = sample_open(hcon, &od, argv[1], MQOO_OUTPUT, &hobj);
  }

  pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID | MQPMO_FAIL_IF_QUIESCING;
  gmo.Version = MQGMO_VERSION_2; /* for MatchOptions */
  gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
  gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT | MQGMO_CONVERT | MQGMO_FAIL_IF_QUIESCING;
  gmo.WaitInterval = (MQLONG)(argc > 4 ? strtol(argv[4], NULL, 10) : 15) * 1000;
  while (status == 0 && sample_read_line(line, sizeof line)) {
    md.MsgType = MQMT_REQUEST;
    md.Report = MQRO_NONE; /* so the reply's CorrelId is this request's MsgId */
    md.Persistence = MQPER_NOT_PERSISTENT;
    memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    memcpy(md.CorrelId, MQCI_NONE, sizeof md.CorrelId);
    memcpy(md.ReplyToQ, replyod.ObjectName, MQ_Q_NAME_LENGTH);
    memcpy(md.ReplyToQMgr, replyod.ObjectQMgrName, MQ_Q_MGR_NAME_LENGTH);
    MQPUT(hcon, hobj, &md, &pmo, (MQLONG)strlen(line), line, &compcode, &reason);
    if (compcode == MQCC_FAILED) {
      printf("MQPUT ended with reason code %d\n", (int)reason);
      status = reason;
      break;
    }
    memcpy(msgid, md.MsgId, sizeof msgid);

    memcpy(md.MsgId, MQMI_NONE, sizeof md.MsgId);
    memcpy(md.CorrelId, msgid, sizeof md.CorrelId);
    md.Encoding = MQENC_NATIVE;
    md.CodedCharSetId = MQCCSI_Q_MGR;
    MQGET(hcon, hreply, &md, &gmo, (MQLONG)sizeof buffer - 1, buffer, &messlen, &compcode, &reason);
    if (compcode == MQCC_FAILED) {
      printf("MQGET ended with reason code %d\n", (int)reason);
      status = reason;
      break;
    }
    buffer[messlen] = '\0';
    printf("response <%s>\n", buffer);
  }

  sample_close(hcon, &hobj);
  sample_close(hcon, &hreply);
  sample_disconnect(&hcon, connreason);
  printf("request end\n");
  return (int)status;
}
