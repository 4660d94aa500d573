/* Checks that the default initialisers of cmqc.h and cmqxc.h compile warning-free (built
 * as C and as C++ with -Wmissing-field-initializers) and that structure sizes and field
 * offsets match IBM's published layout (64-bit, for the structures with pointers; each
 * version's length is where the next version's first field starts), so code built
 * against qmlite matches IBM MQ's ABI.
 */
#include <cmqc.h>
#include <cmqstrc.h>
#include <cmqxc.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#if defined(__cplusplus)
/* Under C++ the standard static_assert is used, and #cond turns the checked expression into the
   message, so a failed build names the exact size or offset that differs. */
#define LAYOUT_ASSERT(cond) static_assert(cond, #cond)
#else
/* C11 spells the same compile-time check _Static_assert; the stringized condition again serves as
   the diagnostic. */
#define LAYOUT_ASSERT(cond) _Static_assert(cond, #cond)
#endif

#if defined(MQ_64_BIT)
/* Everything up to the matching #endif holds only for 64-bit builds, since structures with
   pointers or MQCHARV members shift when pointers are 4 bytes; the integer and character
   structures after it are checked on every build. */
LAYOUT_ASSERT(sizeof(MQLONG) == 4);
LAYOUT_ASSERT(sizeof(MQHMSG) == 8);
/* 424 is ResolvedType at 416 plus its 4 bytes, which gives 420, rounded up to a multiple of 8
   because the structure holds pointers. */
LAYOUT_ASSERT(sizeof(MQOD) == 424);
/* StrucId, Version and ObjectType are 4 bytes each, so ObjectName begins at 4 + 4 + 4 = 12. */
LAYOUT_ASSERT(offsetof(MQOD, ObjectName) == 12);
LAYOUT_ASSERT(offsetof(MQOD, AlternateUserId) == 156);
LAYOUT_ASSERT(offsetof(MQOD, RecsPresent) == 168);
LAYOUT_ASSERT(offsetof(MQOD, ObjectRecPtr) == 192);
LAYOUT_ASSERT(offsetof(MQOD, AlternateSecurityId) == 208);
LAYOUT_ASSERT(offsetof(MQOD, ResolvedQMgrName) == 296);
/* ObjectString at 344 is a 24-byte MQCHARV, followed by another 24-byte MQCHARV, so
   ResObjectString lands at 344 + 24 + 24 = 392. */
LAYOUT_ASSERT(offsetof(MQOD, ObjectString) == 344);
LAYOUT_ASSERT(offsetof(MQOD, ResObjectString) == 392);
LAYOUT_ASSERT(offsetof(MQOD, ResolvedType) == 416);
/* On 64-bit this is an 8-byte VSPtr followed by four 4-byte integers (VSCCSID among them): 8 + 16
   = 24. */
LAYOUT_ASSERT(sizeof(MQCHARV) == 24);
/* Fields added in version 2 are appended after the version-1 fields, so the version-1 length is
   exactly where the first version-2 field, GroupId, begins. */
LAYOUT_ASSERT(sizeof(MQMD) == MQMD_LENGTH_2 && offsetof(MQMD, GroupId) == MQMD_LENGTH_1);
LAYOUT_ASSERT(offsetof(MQMD, Format) == 32);
/* MsgId and CorrelId are 24 bytes each: 48 + 24 = 72 for CorrelId, and 72 + 24 = 96 for
   BackoutCount. */
LAYOUT_ASSERT(offsetof(MQMD, MsgId) == 48);
LAYOUT_ASSERT(offsetof(MQMD, CorrelId) == 72);
LAYOUT_ASSERT(offsetof(MQMD, BackoutCount) == 96);
LAYOUT_ASSERT(offsetof(MQMD, UserIdentifier) == 196);
LAYOUT_ASSERT(offsetof(MQMD, AccountingToken) == 208);
LAYOUT_ASSERT(offsetof(MQMD, PutApplType) == 272);
/* PutApplName is 28 bytes, so PutDate follows at 276 + 28 = 304. */
LAYOUT_ASSERT(offsetof(MQMD, PutApplName) == 276);
LAYOUT_ASSERT(offsetof(MQMD, PutDate) == 304);
LAYOUT_ASSERT(offsetof(MQMD, ApplOriginData) == 320);
LAYOUT_ASSERT(offsetof(MQMD, GroupId) == 324);
/* OriginalLength sits after the 24-byte GroupId and three 4-byte integers: 324 + 24 + 12 = 360. */
LAYOUT_ASSERT(offsetof(MQMD, OriginalLength) == 360);
LAYOUT_ASSERT(sizeof(MQGMO) == MQGMO_LENGTH_4);
LAYOUT_ASSERT(offsetof(MQGMO, ResolvedQName) == 24);
/* The MQGMO lengths chain: each version's length is the offset of the first field that the next
   version adds, up to version 4, whose length is the whole structure. */
LAYOUT_ASSERT(offsetof(MQGMO, MatchOptions) == MQGMO_LENGTH_1);
LAYOUT_ASSERT(offsetof(MQGMO, MsgToken) == MQGMO_LENGTH_2);
LAYOUT_ASSERT(offsetof(MQGMO, Reserved2) == MQGMO_LENGTH_3);
/* MsgHandle is an 8-byte MQHMSG, so it starts on an 8-byte boundary. */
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
/* The structure size is tied to version 12, and MQCD_CURRENT_LENGTH must equal it, so a client
   channel default whose StrucLength is the current length describes the whole structure. */
LAYOUT_ASSERT(sizeof(MQCD) == MQCD_LENGTH_12 && MQCD_CURRENT_LENGTH == 1992);
LAYOUT_ASSERT(offsetof(MQCD, Version) == 20 && offsetof(MQCD, TpName) == 240);
LAYOUT_ASSERT(offsetof(MQCD, SecurityExit) == 328 && offsetof(MQCD, SeqNumberWrap) == 840);
/* As with MQMD and MQGMO, each MQCD_LENGTH_n is checked as the offset of the first field of
   version n+1, which pins every version boundary. */
LAYOUT_ASSERT(offsetof(MQCD, UserIdentifier) == MQCD_LENGTH_1);
LAYOUT_ASSERT(offsetof(MQCD, ConnectionName) == 1024);
LAYOUT_ASSERT(offsetof(MQCD, MsgRetryExit) == MQCD_LENGTH_2);
LAYOUT_ASSERT(offsetof(MQCD, HeartbeatInterval) == MQCD_LENGTH_3);
LAYOUT_ASSERT(offsetof(MQCD, MsgExitPtr) == 1520 && offsetof(MQCD, ClusterPtr) == MQCD_LENGTH_4);
LAYOUT_ASSERT(offsetof(MQCD, LongMCAUserIdLength) == MQCD_LENGTH_5);
LAYOUT_ASSERT(offsetof(MQCD, SSLCipherSpec) == MQCD_LENGTH_6);
LAYOUT_ASSERT(offsetof(MQCD, HdrCompList) == MQCD_LENGTH_7);
LAYOUT_ASSERT(offsetof(MQCD, SharingConversations) == 1884);
LAYOUT_ASSERT(offsetof(MQCD, BatchDataLimit) == 1908 && offsetof(MQCD, CertificateLabel) == 1920);
LAYOUT_ASSERT(offsetof(MQCD, SPLProtection) == MQCD_LENGTH_11);
/* 632 is both sizeof and the version-5 length, so MQSCO_DEFAULT fills a version-5-sized block. */
LAYOUT_ASSERT(sizeof(MQSCO) == MQSCO_LENGTH_5 && MQSCO_LENGTH_5 == 632);
LAYOUT_ASSERT(offsetof(MQSCO, AuthInfoRecPtr) == 528 && offsetof(MQSCO, KeyResetCount) == 536);
/* EncryptionPolicySuiteB begins at 544 and the next checked field at 560, so it spans 16 bytes,
   four MQLONGs. */
LAYOUT_ASSERT(offsetof(MQSCO, EncryptionPolicySuiteB) == 544);
LAYOUT_ASSERT(offsetof(MQSCO, CertificateValPolicy) == 560);
LAYOUT_ASSERT(offsetof(MQSCO, CertificateLabel) == 564);
/* MQSD has a single version, so its version-1 length must equal its size, 344. */
LAYOUT_ASSERT(sizeof(MQSD) == MQSD_LENGTH_1 && MQSD_LENGTH_1 == 344);
LAYOUT_ASSERT(offsetof(MQSD, SubExpiry) == 112 && offsetof(MQSD, ObjectString) == 120);
LAYOUT_ASSERT(offsetof(MQSD, SubCorrelId) == 192 && offsetof(MQSD, PubAccountingToken) == 220);
LAYOUT_ASSERT(offsetof(MQSD, SelectionString) == 288 && offsetof(MQSD, ResObjectString) == 320);
LAYOUT_ASSERT(sizeof(MQIMPO) == MQIMPO_LENGTH_1 && offsetof(MQIMPO, ReturnedName) == 32);
/* MQSTS version 2 starts with ObjectString at the version-1 length. */
LAYOUT_ASSERT(sizeof(MQSTS) == MQSTS_LENGTH_2 && offsetof(MQSTS, ObjectString) == MQSTS_LENGTH_1);
LAYOUT_ASSERT(sizeof(MQCBD) == MQCBD_LENGTH_1 && offsetof(MQCBD, CallbackName) == 32);
/* MQCBC version 2 begins with ReconnectDelay at the version-1 length. */
LAYOUT_ASSERT(sizeof(MQCBC) == MQCBC_LENGTH_2 && offsetof(MQCBC, ReconnectDelay) == MQCBC_LENGTH_1);
LAYOUT_ASSERT(offsetof(MQCBC, CallbackArea) == 16 && offsetof(MQCBC, CompCode) == 32);
LAYOUT_ASSERT(sizeof(MQCTLO) == MQCTLO_LENGTH_1 && offsetof(MQCTLO, ConnectionArea) == 16);
#endif
/* The trigger messages and the dead-letter header hold only 4-byte integers and
 * characters: the same layout on every platform, as IBM publishes it. */
LAYOUT_ASSERT(sizeof(MQTM) == 684 && MQTM_LENGTH_1 == 684);
/* The 4-byte StrucId comes first, then the 4-byte Version, so QName begins at 8. */
LAYOUT_ASSERT(offsetof(MQTM, Version) == 4);
LAYOUT_ASSERT(offsetof(MQTM, QName) == 8);
/* Each name is 48 bytes: QName 8 + 48 = 56 for ProcessName, 56 + 48 = 104 for TriggerData. */
LAYOUT_ASSERT(offsetof(MQTM, ProcessName) == 56);
LAYOUT_ASSERT(offsetof(MQTM, TriggerData) == 104);
/* TriggerData is 64 bytes (104 + 64 = 168), ApplType 4 (172), ApplId 256 (428), EnvData 128 (556),
   and UserData 128 more, which gives 684. */
LAYOUT_ASSERT(offsetof(MQTM, ApplType) == 168);
LAYOUT_ASSERT(offsetof(MQTM, ApplId) == 172);
LAYOUT_ASSERT(offsetof(MQTM, EnvData) == 428);
LAYOUT_ASSERT(offsetof(MQTM, UserData) == 556);
/* MQTMC2 is MQTM's 684 bytes plus a 48-byte QMgrName, 684 + 48 = 732, and its version-1 length
   matches MQTM's total. */
LAYOUT_ASSERT(sizeof(MQTMC2) == 732 && MQTMC2_LENGTH_2 == 732 && MQTMC2_LENGTH_1 == 684);
LAYOUT_ASSERT(offsetof(MQTMC2, Version) == 4);
LAYOUT_ASSERT(offsetof(MQTMC2, QName) == 8);
LAYOUT_ASSERT(offsetof(MQTMC2, ProcessName) == 56);
LAYOUT_ASSERT(offsetof(MQTMC2, TriggerData) == 104);
/* In MQTMC2 ApplType is 4 characters rather than an MQLONG, so the size is checked along with the
   offset to keep later offsets in step with MQTM. */
LAYOUT_ASSERT(offsetof(MQTMC2, ApplType) == 168 && sizeof(((MQTMC2*)0)->ApplType) == 4);
LAYOUT_ASSERT(offsetof(MQTMC2, ApplId) == 172);
LAYOUT_ASSERT(offsetof(MQTMC2, EnvData) == 428);
LAYOUT_ASSERT(offsetof(MQTMC2, UserData) == 556);
LAYOUT_ASSERT(offsetof(MQTMC2, QMgrName) == 684);
LAYOUT_ASSERT(sizeof(MQDLH) == 172 && MQDLH_LENGTH_1 == 172);
LAYOUT_ASSERT(offsetof(MQDLH, Version) == 4);
LAYOUT_ASSERT(offsetof(MQDLH, Reason) == 8);
/* DestQName and DestQMgrName take 48 bytes each: 12 + 48 = 60 and 60 + 48 = 108 for Encoding. */
LAYOUT_ASSERT(offsetof(MQDLH, DestQName) == 12);
LAYOUT_ASSERT(offsetof(MQDLH, DestQMgrName) == 60);
LAYOUT_ASSERT(offsetof(MQDLH, Encoding) == 108);
LAYOUT_ASSERT(offsetof(MQDLH, CodedCharSetId) == 112);
LAYOUT_ASSERT(offsetof(MQDLH, Format) == 116);
/* Format is 8 bytes (116 + 8 = 124); PutApplName takes 28 more (128 + 28 = 156); PutDate and
   PutTime take 8 each, which brings the total to 172. */
LAYOUT_ASSERT(offsetof(MQDLH, PutApplType) == 124);
LAYOUT_ASSERT(offsetof(MQDLH, PutApplName) == 128);
LAYOUT_ASSERT(offsetof(MQDLH, PutDate) == 156);
LAYOUT_ASSERT(offsetof(MQDLH, PutTime) == 164);
/* The two fixed-length names of MQRFH must agree with each other and with the real size. */
LAYOUT_ASSERT(sizeof(MQRFH) == MQRFH_STRUC_LENGTH_FIXED && sizeof(MQRFH) == MQRFH_LENGTH_1);
LAYOUT_ASSERT(sizeof(MQRFH2) == MQRFH_STRUC_LENGTH_FIXED_2 && sizeof(MQRFH2) == MQRFH2_LENGTH_2);
LAYOUT_ASSERT(sizeof(MQSRO) == MQSRO_LENGTH_1 && sizeof(MQPD) == MQPD_LENGTH_1);
LAYOUT_ASSERT(sizeof(MQCMHO) == MQCMHO_LENGTH_1 && sizeof(MQDMHO) == MQDMHO_LENGTH_1);
LAYOUT_ASSERT(sizeof(MQBMHO) == MQBMHO_LENGTH_1 && sizeof(MQMHBO) == MQMHBO_LENGTH_1);
LAYOUT_ASSERT(sizeof(MQSMPO) == MQSMPO_LENGTH_1 && sizeof(MQDMPO) == MQDMPO_LENGTH_1);
LAYOUT_ASSERT(sizeof(MQBO) == MQBO_LENGTH_1);

/* Counted across every CHECK so that main can report all mismatches in one run and return nonzero
   if any is found. */
static int failures = 0;
/* The failing expression is printed with its file and line and counted, without stopping, so later
   checks still run; the do/while(0) makes the macro a single statement even after an unbraced if. */
#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

/* Returns 1 when all n bytes are zero, including when n is 0, and 0 at the first nonzero byte. */
static int AllZero(const void* p, size_t n) {
  const unsigned char* b = (const unsigned char*)p;
  size_t i;
  for (i = 0; i < n; ++i) {
    if (b[i] != 0) return 0;
  }
  return 1;
}

int main(void) {
  /* Each default is wrapped in braces as a whole initializer, so any member a macro leaves out
     would draw the missing-field warning the build is run with. */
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
  MQCD cd = {MQCD_DEFAULT};
  MQCD client = {MQCD_CLIENT_CONN_DEFAULT};
  MQSCO sco = {MQSCO_DEFAULT};
  MQRFH rfh = {MQRFH_DEFAULT};
  MQRFH2 rfh2 = {MQRFH2_DEFAULT};
  MQSD sd = {MQSD_DEFAULT};
  MQSRO sro = {MQSRO_DEFAULT};
  MQPD pd = {MQPD_DEFAULT};
  MQCMHO cmho = {MQCMHO_DEFAULT};
  MQDMHO dmho = {MQDMHO_DEFAULT};
  MQBMHO bmho = {MQBMHO_DEFAULT};
  MQMHBO mhbo = {MQMHBO_DEFAULT};
  MQSMPO smpo = {MQSMPO_DEFAULT};
  MQIMPO impo = {MQIMPO_DEFAULT};
  MQDMPO dmpo = {MQDMPO_DEFAULT};
  MQSTS sts = {MQSTS_DEFAULT};
  MQBO bo = {MQBO_DEFAULT};
  MQCBD cbd = {MQCBD_DEFAULT};
  MQCTLO ctlo = {MQCTLO_DEFAULT};
  MQCBC cbc = {MQCBC_DEFAULT};

  CHECK(memcmp(od.StrucId, "OD  ", 4) == 0 && od.Version == 1 && od.ObjectType == MQOT_Q);
  /* DynamicQName is 48 bytes: the 5 characters of "AMQ.*" followed by 43 zero bytes, with no blank
     padding. */
  CHECK(memcmp(od.DynamicQName, "AMQ.*", 5) == 0 && AllZero(od.DynamicQName + 5, 43));
  CHECK(od.ObjectString.VSCCSID == MQCCSI_APPL && od.ResolvedType == MQOT_NONE);
  CHECK(memcmp(md.StrucId, MQMD_STRUC_ID, 4) == 0 && md.Version == MQMD_VERSION_1);
  CHECK(md.MsgType == 8 && md.Expiry == -1 && md.Encoding == 546 && md.CodedCharSetId == 0);
  CHECK(memcmp(md.Format, "        ", 8) == 0 && md.Priority == -1 && md.Persistence == 2);
  /* These character fields default to zero bytes rather than blanks, unlike Format, which is eight
     blanks. */
  CHECK(AllZero(md.MsgId, 24) && AllZero(md.CorrelId, 24) && AllZero(md.PutApplName, 28));
  CHECK(md.MsgSeqNumber == 1 && md.OriginalLength == -1 && md.PutApplType == 0);
  CHECK(memcmp(gmo.StrucId, "GMO ", 4) == 0 && gmo.Options == 0 && gmo.MatchOptions == 3);
  /* Single-character fields default to a blank, not zero. */
  CHECK(gmo.GroupStatus == ' ' && gmo.Reserved1 == ' ' && gmo.ReturnedLength == -1);
  CHECK(memcmp(pmo.StrucId, "PMO ", 4) == 0 && pmo.Timeout == -1 && pmo.PubLevel == 9);
  CHECK(memcmp(cno.StrucId, "CNO ", 4) == 0 && cno.Version == 1 && cno.SecurityParmsPtr == NULL);
  CHECK(memcmp(cno.ApplName, MQAN_NONE, 28) == 0 && AllZero(cno.ConnTag, 128));
  CHECK(memcmp(csp.StrucId, "CSP ", 4) == 0 && csp.AuthenticationType == MQCSP_AUTH_NONE);
  CHECK(memcmp(tm.StrucId, "TM  ", 4) == 0 && tm.Version == 1);
  /* Unlike MQTM, MQTMC2 keeps its version as four characters, right-aligned with leading blanks. */
  CHECK(memcmp(tmc.StrucId, "TMC ", 4) == 0 && memcmp(tmc.Version, "   2", 4) == 0);
  CHECK(AllZero(tmc.QMgrName, 48) && cv.VSPtr == NULL);
  CHECK(memcmp(dlh.StrucId, "DLH ", 4) == 0 && dlh.Version == 1 && dlh.Reason == MQRC_NONE);
  CHECK(AllZero(dlh.DestQName, 48) && dlh.Encoding == 0 && dlh.CodedCharSetId == 0);
  CHECK(memcmp(dlh.Format, "        ", 8) == 0 && dlh.PutApplType == 0 && AllZero(dlh.PutTime, 8));
  /* Comparing 9 bytes includes the terminating NUL, so MQFMT_STRING must be exactly eight
     characters; the 24-byte correlation id is compared without a terminator. */
  CHECK(memcmp(MQFMT_STRING, "MQSTR   ", 9) == 0 &&
        memcmp(MQCI_NEW_SESSION, "AMQ!NEW_SESSION_CORRELID", 24) == 0);
  CHECK(strcmp(MQRC_STR(MQRC_UNKNOWN_OBJECT_NAME), "MQRC_UNKNOWN_OBJECT_NAME") == 0);
  /* MQRC_STR maps by numeric value, so a bare number gives the same name as its constant. */
  CHECK(strcmp(MQRC_STR(2080), "MQRC_TRUNCATED_MSG_FAILED") == 0);
  /* Codes without a name map to an empty string, not NULL, so strcmp on the result is always
     valid. */
  CHECK(strcmp(MQRC_STR(MQRC_NONE), "MQRC_NONE") == 0 && strcmp(MQRC_STR(123456), "") == 0);
  CHECK(strcmp(MQCC_STR(MQCC_WARNING), "MQCC_WARNING") == 0 && strcmp(MQCC_STR(7), "") == 0);
  /* Two names may share one reason code; both must be macros with the same value. */
  CHECK(MQRC_CONVERTED_MSG_TOO_BIG == MQRC_TRUNCATED && MQRC_Q_MGR_NAME_ERROR == 2058);
  CHECK(cd.Version == MQCD_VERSION_6 && cd.ChannelType == MQCHT_SENDER && cd.BatchSize == 50);
  CHECK(client.ChannelType == MQCHT_CLNTCONN && client.TransportType == MQXPT_TCP);
  CHECK(client.MaxMsgLength == 4194304 && client.KeepAliveInterval == MQKAI_AUTO);
  CHECK(client.StrucLength == MQCD_CURRENT_LENGTH && client.HdrCompList[1] == -1);
  CHECK(client.MsgCompList[15] == MQCOMPRESS_NOT_AVAILABLE && client.SharingConversations == 10);
  CHECK(AllZero(client.ConnectionName, 264) && client.ClusterPtr == NULL);
  CHECK(memcmp(sco.StrucId, "SCO ", 4) == 0 && sco.Version == 1 && sco.AuthInfoRecPtr == NULL);
  /* Only the first of the four Suite B slots is set; the rest remain zero. */
  CHECK(sco.EncryptionPolicySuiteB[0] == MQ_SUITE_B_NONE && sco.EncryptionPolicySuiteB[3] == 0);
  CHECK(memcmp(rfh.StrucId, "RFH ", 4) == 0 && rfh.StrucLength == 32 && rfh.Version == 1);
  /* The version-2 fixed header is 36 bytes against version 1's 32, and name/value data defaults to
     CCSID 1208. */
  CHECK(rfh2.Version == MQRFH_VERSION_2 && rfh2.StrucLength == 36 && rfh2.NameValueCCSID == 1208);
  CHECK(rfh2.CodedCharSetId == MQCCSI_INHERIT && memcmp(MQFMT_RF_HEADER_2, "MQHRF2  ", 8) == 0);
  CHECK(memcmp(MQFMT_RF_HEADER, "MQHRF   ", 8) == 0);
  CHECK(memcmp(sd.StrucId, "SD  ", 4) == 0 && sd.SubExpiry == MQEI_UNLIMITED && sd.SubLevel == 1);
  CHECK(sd.PubPriority == MQPRI_PRIORITY_AS_PUBLISHED && sd.ObjectString.VSCCSID == MQCCSI_APPL);
  CHECK(memcmp(sro.StrucId, "SRO ", 4) == 0 && sro.NumPubs == 0);
  CHECK(pd.Support == MQPD_SUPPORT_OPTIONAL && pd.CopyOptions == MQCOPY_DEFAULT);
  CHECK(memcmp(cmho.StrucId, "CMHO", 4) == 0 && memcmp(dmho.StrucId, "DMHO", 4) == 0);
  CHECK(bmho.Options == MQBMHO_DELETE_PROPERTIES && mhbo.Options == MQMHBO_PROPERTIES_IN_MQRFH2);
  CHECK(smpo.ValueCCSID == MQCCSI_APPL && impo.RequestedCCSID == MQCCSI_APPL);
  CHECK(memcmp(dmpo.StrucId, "DMPO", 4) == 0 && impo.ReturnedName.VSPtr == NULL);
  CHECK(memcmp(sts.StrucId, "STAT", 4) == 0 && sts.CompCode == MQCC_OK && sts.ObjectType == 1);
  CHECK(memcmp(bo.StrucId, "BO  ", 4) == 0 && bo.Options == MQBO_NONE);
  CHECK(cbd.CallbackType == MQCBT_MESSAGE_CONSUMER && cbd.MaxMsgLength == MQCBD_FULL_MSG_LENGTH);
  CHECK(memcmp(ctlo.StrucId, "CTLO", 4) == 0 && ctlo.ConnectionArea == NULL);
  CHECK(memcmp(cbc.StrucId, "CBC ", 4) == 0 && cbc.State == MQCS_NONE);
  CHECK(MQRO_COPY_MSG_ID_TO_CORREL_ID == 0 && MQRO_NEW_MSG_ID == 0 &&
        MQRO_PASS_DISCARD_AND_EXPIRY == 0x4000 && MQRO_EXCEPTION_WITH_FULL_DATA == 0x07000000);
  CHECK(MQOT_TOPIC == 8 && MQSO_CREATE == 2 && MQSO_MANAGED == 32 && MQTYPE_STRING == 1024);
  CHECK(MQ_SSL_KEY_REPOSITORY_LENGTH == 256 && MQ_SSL_CIPHER_SPEC_LENGTH == 32 &&
        MQ_CERT_LABEL_LENGTH == 64 && MQ_SUB_IDENTITY_LENGTH == 128 && MQ_SELECTOR_LENGTH == 10240);
  CHECK(MQCOMPRESS_ZLIBHIGH == 4 && MQCOMPRESS_ANY == 0x0FFFFFFF);
  if (failures == 0) printf("cmqc layout and defaults: OK\n");
  /* The exit status is what the test runner sees: 0 only when every CHECK held. */
  return failures == 0 ? 0 : 1;
}
