/* Checks that cmqc.h's default initialisers compile warning-free (built as C and as
 * C++ with -Wmissing-field-initializers) and that structure sizes and field offsets
 * match IBM's published layout (64-bit, for the structures with pointers), so code built
 * against qmlite matches IBM MQ's ABI.
 */
#include <cmqc.h>
#include <cmqstrc.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#if defined(__cplusplus)
#define LAYOUT_ASSERT(cond) static_assert(cond, #cond)
#else
#define LAYOUT_ASSERT(cond) _Static_assert(cond, #cond)
#endif

#if defined(MQ_64_BIT)
LAYOUT_ASSERT(sizeof(MQLONG) == 4);
LAYOUT_ASSERT(sizeof(MQHMSG) == 8);
LAYOUT_ASSERT(sizeof(MQOD) == 424);
LAYOUT_ASSERT(offsetof(MQOD, ObjectName) == 12);
LAYOUT_ASSERT(offsetof(MQOD, AlternateUserId) == 156);
LAYOUT_ASSERT(offsetof(MQOD, RecsPresent) == 168);
LAYOUT_ASSERT(offsetof(MQOD, ObjectRecPtr) == 192);
LAYOUT_ASSERT(offsetof(MQOD, AlternateSecurityId) == 208);
LAYOUT_ASSERT(offsetof(MQOD, ResolvedQMgrName) == 296);
LAYOUT_ASSERT(offsetof(MQOD, ObjectString) == 344);
LAYOUT_ASSERT(offsetof(MQOD, ResObjectString) == 392);
LAYOUT_ASSERT(offsetof(MQOD, ResolvedType) == 416);
LAYOUT_ASSERT(sizeof(MQCHARV) == 24);
LAYOUT_ASSERT(sizeof(MQMD) == MQMD_LENGTH_2 && offsetof(MQMD, GroupId) == MQMD_LENGTH_1);
LAYOUT_ASSERT(offsetof(MQMD, Format) == 32);
LAYOUT_ASSERT(offsetof(MQMD, MsgId) == 48);
LAYOUT_ASSERT(offsetof(MQMD, CorrelId) == 72);
LAYOUT_ASSERT(offsetof(MQMD, BackoutCount) == 96);
LAYOUT_ASSERT(offsetof(MQMD, UserIdentifier) == 196);
LAYOUT_ASSERT(offsetof(MQMD, AccountingToken) == 208);
LAYOUT_ASSERT(offsetof(MQMD, PutApplType) == 272);
LAYOUT_ASSERT(offsetof(MQMD, PutApplName) == 276);
LAYOUT_ASSERT(offsetof(MQMD, PutDate) == 304);
LAYOUT_ASSERT(offsetof(MQMD, ApplOriginData) == 320);
LAYOUT_ASSERT(offsetof(MQMD, GroupId) == 324);
LAYOUT_ASSERT(offsetof(MQMD, OriginalLength) == 360);
LAYOUT_ASSERT(sizeof(MQGMO) == MQGMO_LENGTH_4);
LAYOUT_ASSERT(offsetof(MQGMO, ResolvedQName) == 24);
LAYOUT_ASSERT(offsetof(MQGMO, MatchOptions) == MQGMO_LENGTH_1);
LAYOUT_ASSERT(offsetof(MQGMO, MsgToken) == MQGMO_LENGTH_2);
LAYOUT_ASSERT(offsetof(MQGMO, Reserved2) == MQGMO_LENGTH_3);
LAYOUT_ASSERT(offsetof(MQGMO, MsgHandle) == 104);
LAYOUT_ASSERT(sizeof(MQPMO) == 184);
LAYOUT_ASSERT(offsetof(MQPMO, Context) == 16);
LAYOUT_ASSERT(offsetof(MQPMO, ResolvedQName) == 32);
LAYOUT_ASSERT(offsetof(MQPMO, RecsPresent) == 128);
LAYOUT_ASSERT(offsetof(MQPMO, PutMsgRecPtr) == 144);
LAYOUT_ASSERT(offsetof(MQPMO, OriginalMsgHandle) == 160);
LAYOUT_ASSERT(offsetof(MQPMO, PubLevel) == 180);
LAYOUT_ASSERT(sizeof(MQCNO) == 272);
LAYOUT_ASSERT(offsetof(MQCNO, ClientConnPtr) == 16);
LAYOUT_ASSERT(offsetof(MQCNO, ConnTag) == 24);
LAYOUT_ASSERT(offsetof(MQCNO, SSLConfigPtr) == 152);
LAYOUT_ASSERT(offsetof(MQCNO, ConnectionId) == 164);
LAYOUT_ASSERT(offsetof(MQCNO, SecurityParmsOffset) == 188);
LAYOUT_ASSERT(offsetof(MQCNO, SecurityParmsPtr) == 192);
LAYOUT_ASSERT(offsetof(MQCNO, CCDTUrlPtr) == 200);
LAYOUT_ASSERT(offsetof(MQCNO, Reserved) == 216);
LAYOUT_ASSERT(offsetof(MQCNO, ApplName) == 224);
LAYOUT_ASSERT(offsetof(MQCNO, BalanceParmsPtr) == 256);
LAYOUT_ASSERT(offsetof(MQCNO, Reserved3) == 268);
LAYOUT_ASSERT(sizeof(MQCSP) == 104);
LAYOUT_ASSERT(offsetof(MQCSP, CSPUserIdPtr) == 16);
LAYOUT_ASSERT(offsetof(MQCSP, CSPUserIdLength) == 28);
LAYOUT_ASSERT(offsetof(MQCSP, CSPPasswordPtr) == 40);
LAYOUT_ASSERT(offsetof(MQCSP, CSPPasswordLength) == 52);
LAYOUT_ASSERT(offsetof(MQCSP, InitialKeyPtr) == 64);
LAYOUT_ASSERT(offsetof(MQCSP, TokenPtr) == 88);
LAYOUT_ASSERT(offsetof(MQCSP, TokenLength) == 100);
#endif
/* The trigger messages and the dead-letter header hold only 4-byte integers and
 * characters: the same layout on every platform, as IBM publishes it. */
LAYOUT_ASSERT(sizeof(MQTM) == 684 && MQTM_LENGTH_1 == 684);
LAYOUT_ASSERT(offsetof(MQTM, Version) == 4);
LAYOUT_ASSERT(offsetof(MQTM, QName) == 8);
LAYOUT_ASSERT(offsetof(MQTM, ProcessName) == 56);
LAYOUT_ASSERT(offsetof(MQTM, TriggerData) == 104);
LAYOUT_ASSERT(offsetof(MQTM, ApplType) == 168);
LAYOUT_ASSERT(offsetof(MQTM, ApplId) == 172);
LAYOUT_ASSERT(offsetof(MQTM, EnvData) == 428);
LAYOUT_ASSERT(offsetof(MQTM, UserData) == 556);
LAYOUT_ASSERT(sizeof(MQTMC2) == 732 && MQTMC2_LENGTH_2 == 732 && MQTMC2_LENGTH_1 == 684);
LAYOUT_ASSERT(offsetof(MQTMC2, Version) == 4);
LAYOUT_ASSERT(offsetof(MQTMC2, QName) == 8);
LAYOUT_ASSERT(offsetof(MQTMC2, ProcessName) == 56);
LAYOUT_ASSERT(offsetof(MQTMC2, TriggerData) == 104);
LAYOUT_ASSERT(offsetof(MQTMC2, ApplType) == 168 && sizeof(((MQTMC2*)0)->ApplType) == 4);
LAYOUT_ASSERT(offsetof(MQTMC2, ApplId) == 172);
LAYOUT_ASSERT(offsetof(MQTMC2, EnvData) == 428);
LAYOUT_ASSERT(offsetof(MQTMC2, UserData) == 556);
LAYOUT_ASSERT(offsetof(MQTMC2, QMgrName) == 684);
LAYOUT_ASSERT(sizeof(MQDLH) == 172 && MQDLH_LENGTH_1 == 172);
LAYOUT_ASSERT(offsetof(MQDLH, Version) == 4);
LAYOUT_ASSERT(offsetof(MQDLH, Reason) == 8);
LAYOUT_ASSERT(offsetof(MQDLH, DestQName) == 12);
LAYOUT_ASSERT(offsetof(MQDLH, DestQMgrName) == 60);
LAYOUT_ASSERT(offsetof(MQDLH, Encoding) == 108);
LAYOUT_ASSERT(offsetof(MQDLH, CodedCharSetId) == 112);
LAYOUT_ASSERT(offsetof(MQDLH, Format) == 116);
LAYOUT_ASSERT(offsetof(MQDLH, PutApplType) == 124);
LAYOUT_ASSERT(offsetof(MQDLH, PutApplName) == 128);
LAYOUT_ASSERT(offsetof(MQDLH, PutDate) == 156);
LAYOUT_ASSERT(offsetof(MQDLH, PutTime) == 164);

static int failures = 0;
#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

static int AllZero(const void* p, size_t n) {
  const unsigned char* b = (const unsigned char*)p;
  size_t i;
  for (i = 0; i < n; ++i) {
    if (b[i] != 0) return 0;
  }
  return 1;
}

int main(void) {
  MQOD od = {MQOD_DEFAULT};
  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  MQCNO cno = {MQCNO_DEFAULT};
  MQCSP csp = {MQCSP_DEFAULT};
  MQTM tm = {MQTM_DEFAULT};
  MQTMC2 tmc = {MQTMC2_DEFAULT};
  MQDLH dlh = {MQDLH_DEFAULT};
  MQCHARV cv = {MQCHARV_DEFAULT};

  CHECK(memcmp(od.StrucId, "OD  ", 4) == 0 && od.Version == 1 && od.ObjectType == MQOT_Q);
  CHECK(memcmp(od.DynamicQName, "AMQ.*", 5) == 0 && AllZero(od.DynamicQName + 5, 43));
  CHECK(od.ObjectString.VSCCSID == MQCCSI_APPL && od.ResolvedType == MQOT_NONE);
  CHECK(memcmp(md.StrucId, MQMD_STRUC_ID, 4) == 0 && md.Version == MQMD_VERSION_1);
  CHECK(md.MsgType == 8 && md.Expiry == -1 && md.Encoding == 546 && md.CodedCharSetId == 0);
  CHECK(memcmp(md.Format, "        ", 8) == 0 && md.Priority == -1 && md.Persistence == 2);
  CHECK(AllZero(md.MsgId, 24) && AllZero(md.CorrelId, 24) && AllZero(md.PutApplName, 28));
  CHECK(md.MsgSeqNumber == 1 && md.OriginalLength == -1 && md.PutApplType == 0);
  CHECK(memcmp(gmo.StrucId, "GMO ", 4) == 0 && gmo.Options == 0 && gmo.MatchOptions == 3);
  CHECK(gmo.GroupStatus == ' ' && gmo.Reserved1 == ' ' && gmo.ReturnedLength == -1);
  CHECK(memcmp(pmo.StrucId, "PMO ", 4) == 0 && pmo.Timeout == -1 && pmo.PubLevel == 9);
  CHECK(memcmp(cno.StrucId, "CNO ", 4) == 0 && cno.Version == 1 && cno.SecurityParmsPtr == NULL);
  CHECK(memcmp(cno.ApplName, MQAN_NONE, 28) == 0 && AllZero(cno.ConnTag, 128));
  CHECK(memcmp(csp.StrucId, "CSP ", 4) == 0 && csp.AuthenticationType == MQCSP_AUTH_NONE);
  CHECK(memcmp(tm.StrucId, "TM  ", 4) == 0 && tm.Version == 1);
  CHECK(memcmp(tmc.StrucId, "TMC ", 4) == 0 && memcmp(tmc.Version, "   2", 4) == 0);
  CHECK(AllZero(tmc.QMgrName, 48) && cv.VSPtr == NULL);
  CHECK(memcmp(dlh.StrucId, "DLH ", 4) == 0 && dlh.Version == 1 && dlh.Reason == MQRC_NONE);
  CHECK(AllZero(dlh.DestQName, 48) && dlh.Encoding == 0 && dlh.CodedCharSetId == 0);
  CHECK(memcmp(dlh.Format, "        ", 8) == 0 && dlh.PutApplType == 0 && AllZero(dlh.PutTime, 8));
  CHECK(memcmp(MQFMT_STRING, "MQSTR   ", 9) == 0 &&
        memcmp(MQCI_NEW_SESSION, "AMQ!NEW_SESSION_CORRELID", 24) == 0);
  CHECK(strcmp(MQRC_STR(MQRC_UNKNOWN_OBJECT_NAME), "MQRC_UNKNOWN_OBJECT_NAME") == 0);
  CHECK(strcmp(MQRC_STR(2080), "MQRC_TRUNCATED_MSG_FAILED") == 0);
  CHECK(strcmp(MQRC_STR(MQRC_NONE), "MQRC_NONE") == 0 && strcmp(MQRC_STR(123456), "") == 0);
  CHECK(strcmp(MQCC_STR(MQCC_WARNING), "MQCC_WARNING") == 0 && strcmp(MQCC_STR(7), "") == 0);
  CHECK(MQRC_CONVERTED_MSG_TOO_BIG == MQRC_TRUNCATED && MQRC_Q_MGR_NAME_ERROR == 2058);
  if (failures == 0) printf("cmqc layout and defaults: OK\n");
  return failures == 0 ? 0 : 1;
}
