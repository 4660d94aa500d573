/* cmqc.h - qmlite's declaration of the IBM MQ C Message Queue Interface (MQI) subset
 * that Vantrel and qmlite's tools use: elementary types, structures (member for member
 * in IBM's field order), their brace-less *_DEFAULT initialisers, constants with IBM's
 * values, and the call prototypes. Written from IBM's published definitions; the same
 * sources compile against IBM's own cmqc.h. Like IBM's header it includes nothing: the
 * MQOD, MQPMO, MQCNO and MQCSP defaults use NULL, so include <stddef.h> or similar first.
 */
#ifndef QMLITE_CMQC_H
#define QMLITE_CMQC_H

#if defined(__cplusplus)
extern "C" {
#endif

/* ---- Platform ---------------------------------------------------------------- */
#if defined(__x86_64__) || defined(__aarch64__) || defined(__powerpc64__) || defined(__s390x__) || \
    defined(__ia64__) || defined(_WIN64) || defined(__LP64__)
#if !defined(MQ_64_BIT)
#define MQ_64_BIT
#endif
#endif

#if defined(_WIN32) && !defined(MQ_64_BIT)
/* Only 32-bit Windows builds put the __cdecl calling convention on the MQI entry points;
   everywhere else MQENTRY expands to nothing and the prototypes at the end use the compiler's
   default convention. */
#define MQENTRY __cdecl
#else
#define MQENTRY
#endif
/* MQPOINTER is a plain asterisk, so every P-prefixed typedef below is an ordinary data pointer to
   the type named before it. */
#define MQPOINTER *

/* ---- Elementary types -------------------------------------------------------- */
typedef unsigned char MQBYTE;
typedef MQBYTE MQPOINTER PMQBYTE;
typedef MQBYTE MQBYTE4[4];
typedef MQBYTE MQBYTE8[8];
typedef MQBYTE MQBYTE16[16];
typedef MQBYTE MQBYTE24[24];
typedef MQBYTE MQBYTE32[32];
typedef MQBYTE MQBYTE40[40];
typedef MQBYTE MQBYTE48[48];
typedef MQBYTE MQBYTE128[128];
/* PMQBYTE24 points to a whole 24-byte array rather than to its first byte, so it is the type that
   &md.MsgId yields for an MQBYTE24 field. */
typedef MQBYTE24 MQPOINTER PMQBYTE24;

/* MQCHAR is plain char, so whether it is signed depends on the compiler; compare characters above
   0x7F only after a cast to unsigned char. */
typedef char MQCHAR;
typedef MQCHAR MQPOINTER PMQCHAR;
typedef MQCHAR MQCHAR4[4];
typedef MQCHAR MQCHAR8[8];
typedef MQCHAR MQCHAR12[12];
typedef MQCHAR MQCHAR16[16];
typedef MQCHAR MQCHAR20[20];
typedef MQCHAR MQCHAR28[28];
typedef MQCHAR MQCHAR32[32];
typedef MQCHAR MQCHAR48[48];
typedef MQCHAR MQCHAR64[64];
typedef MQCHAR MQCHAR128[128];
typedef MQCHAR MQCHAR256[256];
typedef MQCHAR MQCHAR264[264];
typedef MQCHAR MQCHAR1024[1024];

#if defined(MQ_64_BIT) && defined(_WIN32)
/* LLP64: long is 32 bits on 64-bit Windows. */
typedef int MQLONG;
/* 64-bit Windows keeps long at 32 bits, so here the 64-bit types need long long, while MQLONG is
   int as on the other 64-bit targets. */
typedef unsigned int MQULONG;
typedef long long MQINT64;
typedef unsigned long long MQUINT64;
#elif defined(MQ_64_BIT)
/* On LP64 targets long is 64 bits, so MQLONG has to be int to stay four bytes wide; every
   structure length below counts it as four bytes. */
typedef int MQLONG;
typedef unsigned int MQULONG;
typedef long MQINT64;
typedef unsigned long MQUINT64;
#else
/* Without MQ_64_BIT, MQLONG is long, and MQINT64 needs long long because long is only 32 bits on
   the usual 32-bit targets. */
typedef long MQLONG;
typedef unsigned long MQULONG;
typedef long long MQINT64;
typedef unsigned long long MQUINT64;
#endif
typedef MQLONG MQPOINTER PMQLONG;
typedef MQULONG MQPOINTER PMQULONG;
typedef MQINT64 MQPOINTER PMQINT64;
typedef MQUINT64 MQPOINTER PMQUINT64;
typedef signed char MQINT8;
typedef unsigned char MQUINT8;
typedef short MQINT16;
typedef unsigned short MQUINT16;
/* MQINT32 follows MQLONG, so it is int or long depending on the branch taken above rather than a
   separate fixed-width type. */
typedef MQLONG MQINT32;
typedef MQULONG MQUINT32;
typedef float MQFLOAT32;
typedef double MQFLOAT64;

/* Connection and object handles are MQLONG, four bytes on every branch, while MQHMSG is 64-bit;
   the MQHC_, MQHO_ and MQHM_ constants further down give their reserved values. */
typedef MQLONG MQHCONN;
typedef MQHCONN MQPOINTER PMQHCONN;
typedef MQLONG MQHOBJ;
typedef MQHOBJ MQPOINTER PMQHOBJ;
typedef MQINT64 MQHMSG;
typedef MQHMSG MQPOINTER PMQHMSG;
/* MQPTR is a generic data pointer. Its size, four or eight bytes, is why several of the structure
   lengths further down come in two sets chosen by MQ_64_BIT. */
typedef void MQPOINTER MQPTR;
typedef MQPTR MQPOINTER PMQPTR;
typedef void MQPOINTER PMQVOID;
typedef void MQPOINTER PMQFUNC;
/* MQBOOL is a full MQLONG rather than a one-byte bool, so it takes a four-byte slot wherever it
   appears. */
typedef MQLONG MQBOOL;
typedef MQLONG MQPID;
typedef MQLONG MQTID;

/* Structures named by MQCNO but not used by qmlite; declared only as pointer targets. */
struct tagMQSCO;
/* MQSCO and MQBNO remain incomplete types, so sizeof or member access on them does not compile.
   Only MQCNO's PMQSCO and PMQBNO slots use them, and MQCNO_DEFAULT sets both to NULL. */
typedef struct tagMQSCO MQSCO;
typedef MQSCO MQPOINTER PMQSCO;
struct tagMQBNO;
typedef struct tagMQBNO MQBNO;
typedef MQBNO MQPOINTER PMQBNO;

/* ---- Platform-dependent constants -------------------------------------------- */
#if defined(__s390x__) || defined(__powerpc64__) && defined(__BIG_ENDIAN__)
#define MQENC_NATIVE 0x00000111
#else
/* The encodings are sums of the flags declared further down: 0x111 is MQENC_INTEGER_NORMAL 1 +
   MQENC_DECIMAL_NORMAL 16 + MQENC_FLOAT_IEEE_NORMAL 256, and 0x222 is 2 + 32 + 512, the reversed
   forms. Because && binds tighter than || in the test above, s390x always gets 0x111, 64-bit
   PowerPC gets it only when __BIG_ENDIAN__ is defined, and every other target gets 0x222. */
#define MQENC_NATIVE 0x00000222
#endif
#if defined(_WIN32)
/* On Windows both defaults are 11, the same number as MQAT_WINDOWS_NT and MQPL_WINDOWS_NT further
   down. */
#define MQAT_DEFAULT 11
#define MQPL_NATIVE 11
#else
/* Elsewhere 6 equals MQAT_UNIX and 3 equals MQPL_UNIX; the numbers are written out because those
   names are defined only further down. */
#define MQAT_DEFAULT 6
#define MQPL_NATIVE 3
#endif
/* ---- Character and byte string constants (string form and _ARRAY form) ---- */
#define MQOD_STRUC_ID "OD  "
/* Each identifier comes in two forms. The string literal carries a trailing NUL, so it is five
   bytes and suits memcmp over the four bytes of StrucId. The _ARRAY list has exactly four
   characters and fills an MQCHAR4 inside braces with nothing left over. */
#define MQOD_STRUC_ID_ARRAY 'O', 'D', ' ', ' '
#define MQMD_STRUC_ID "MD  "
#define MQMD_STRUC_ID_ARRAY 'M', 'D', ' ', ' '
#define MQGMO_STRUC_ID "GMO "
#define MQGMO_STRUC_ID_ARRAY 'G', 'M', 'O', ' '
#define MQPMO_STRUC_ID "PMO "
#define MQPMO_STRUC_ID_ARRAY 'P', 'M', 'O', ' '
#define MQCNO_STRUC_ID "CNO "
#define MQCNO_STRUC_ID_ARRAY 'C', 'N', 'O', ' '
#define MQCSP_STRUC_ID "CSP "
#define MQCSP_STRUC_ID_ARRAY 'C', 'S', 'P', ' '
#define MQTM_STRUC_ID "TM  "
#define MQTM_STRUC_ID_ARRAY 'T', 'M', ' ', ' '
#define MQTMC_STRUC_ID "TMC "
#define MQTMC_STRUC_ID_ARRAY 'T', 'M', 'C', ' '
/* MQTMC2 holds its version as four characters rather than an MQLONG, so versions here are
   right-aligned text such as "   2" and are compared as characters. */
#define MQTMC_VERSION_1 "   1"
#define MQTMC_VERSION_1_ARRAY ' ', ' ', ' ', '1'
#define MQTMC_VERSION_2 "   2"
#define MQTMC_VERSION_2_ARRAY ' ', ' ', ' ', '2'
/* The current character trigger version is 2, the MQTMC2 layout below that ends with QMgrName. */
#define MQTMC_CURRENT_VERSION MQTMC_VERSION_2
#define MQTMC_CURRENT_VERSION_ARRAY MQTMC_VERSION_2_ARRAY
#define MQDLH_STRUC_ID "DLH "
#define MQDLH_STRUC_ID_ARRAY 'D', 'L', 'H', ' '
/* Format names fill exactly MQ_FORMAT_LENGTH (8) characters, padded with blanks, so an MQCHAR8
   Format field holds one with no terminator and must be compared over all eight bytes. */
#define MQFMT_NONE "        "
#define MQFMT_NONE_ARRAY ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '
#define MQFMT_STRING "MQSTR   "
#define MQFMT_STRING_ARRAY 'M', 'Q', 'S', 'T', 'R', ' ', ' ', ' '
#define MQFMT_TRIGGER "MQTRIG  "
#define MQFMT_TRIGGER_ARRAY 'M', 'Q', 'T', 'R', 'I', 'G', ' ', ' '
#define MQFMT_DEAD_LETTER_HEADER "MQDEAD  "
#define MQFMT_DEAD_LETTER_HEADER_ARRAY 'M', 'Q', 'D', 'E', 'A', 'D', ' ', ' '
#define MQFMT_RF_HEADER_2 "MQHRF2  "
#define MQFMT_RF_HEADER_2_ARRAY 'M', 'Q', 'H', 'R', 'F', '2', ' ', ' '
#define MQFMT_XMIT_Q_HEADER "MQXMIT  "
#define MQFMT_XMIT_Q_HEADER_ARRAY 'M', 'Q', 'X', 'M', 'I', 'T', ' ', ' '
#define MQFMT_ADMIN "MQADMIN "
#define MQFMT_ADMIN_ARRAY 'M', 'Q', 'A', 'D', 'M', 'I', 'N', ' '
#define MQFMT_EVENT "MQEVENT "
#define MQFMT_EVENT_ARRAY 'M', 'Q', 'E', 'V', 'E', 'N', 'T', ' '
#define MQFMT_PCF "MQPCF   "
#define MQFMT_PCF_ARRAY 'M', 'Q', 'P', 'C', 'F', ' ', ' ', ' '
/* Each _NONE byte string is as long as the field it clears: 24 for message, correlation, group and
   connection ids, 32 for the accounting token, 16 for the message token, 40 for the security id
   and 128 for the connection tag. These match the MQ_*_LENGTH values further down. */
#define MQMI_NONE "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQMI_NONE_ARRAY                                                                           \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'
#define MQCI_NONE "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQCI_NONE_ARRAY                                                                           \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'
#define MQGI_NONE "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQGI_NONE_ARRAY                                                                           \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'
#define MQACT_NONE "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQACT_NONE_ARRAY                                                                          \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0'
#define MQMTOK_NONE "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQMTOK_NONE_ARRAY \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'
#define MQSID_NONE \
  "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQSID_NONE_ARRAY                                                                          \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'
#define MQCT_NONE                                                                                  \
  "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0" \
  "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0" \
  "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQCT_NONE_ARRAY                                                                           \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',   \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0'
#define MQCONNID_NONE "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
#define MQCONNID_NONE_ARRAY                                                                       \
  '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', \
      '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'
/* MQCI_NEW_SESSION has 24 characters, the full width of a CorrelId, so its _ARRAY form fills an
   MQBYTE24 with no padding. */
#define MQCI_NEW_SESSION "AMQ!NEW_SESSION_CORRELID"
#define MQCI_NEW_SESSION_ARRAY                                                                   \
  'A', 'M', 'Q', '!', 'N', 'E', 'W', '_', 'S', 'E', 'S', 'S', 'I', 'O', 'N', '_', 'C', 'O', 'R', \
      'R', 'E', 'L', 'I', 'D'
/* MQAN_NONE is 28 blanks, the width of MQCNO.ApplName and of MQ_APPL_NAME_LENGTH, so the default
   application name is all blanks rather than empty. */
#define MQAN_NONE "                            "
#define MQAN_NONE_ARRAY                                                                          \
  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', \
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '

/* Open options (MQOO_*) */
#define MQOO_BIND_AS_Q_DEF 0x00000000
/* Some options, such as BIND_AS_Q_DEF and READ_AHEAD_AS_Q_DEF, are zero. They name a default, add
   nothing when ORed in, and a bit test can never detect them; the default is simply the absence of
   the other bits in its group. */
#define MQOO_READ_AHEAD_AS_Q_DEF 0x00000000
#define MQOO_INPUT_AS_Q_DEF 0x00000001
#define MQOO_INPUT_SHARED 0x00000002
#define MQOO_INPUT_EXCLUSIVE 0x00000004
#define MQOO_BROWSE 0x00000008
#define MQOO_OUTPUT 0x00000010
#define MQOO_INQUIRE 0x00000020
#define MQOO_SET 0x00000040
#define MQOO_SAVE_ALL_CONTEXT 0x00000080
#define MQOO_PASS_IDENTITY_CONTEXT 0x00000100
#define MQOO_PASS_ALL_CONTEXT 0x00000200
#define MQOO_SET_IDENTITY_CONTEXT 0x00000400
#define MQOO_SET_ALL_CONTEXT 0x00000800
#define MQOO_ALTERNATE_USER_AUTHORITY 0x00001000
#define MQOO_FAIL_IF_QUIESCING 0x00002000
#define MQOO_BIND_ON_OPEN 0x00004000
#define MQOO_BIND_NOT_FIXED 0x00008000
#define MQOO_CO_OP 0x00020000
#define MQOO_RESOLVE_LOCAL_Q 0x00040000
#define MQOO_NO_READ_AHEAD 0x00080000
#define MQOO_READ_AHEAD 0x00100000
#define MQOO_NO_MULTICAST 0x00200000
#define MQOO_BIND_ON_GROUP 0x00400000

/* Close options (MQCO_*) */
#define MQCO_NONE 0x00000000
/* MQCO_NONE and MQCO_IMMEDIATE are both 0, so a switch on close options cannot use both as case
   labels. */
#define MQCO_IMMEDIATE 0x00000000
#define MQCO_DELETE 0x00000001
#define MQCO_DELETE_PURGE 0x00000002
#define MQCO_KEEP_SUB 0x00000004
#define MQCO_REMOVE_SUB 0x00000008
#define MQCO_QUIESCE 0x00000020

/* Get-message options (MQGMO_*) */
#define MQGMO_NONE 0x00000000
/* MQGMO_NO_WAIT is 0, so whether a get waits depends only on whether the MQGMO_WAIT bit is set. */
#define MQGMO_NO_WAIT 0x00000000
#define MQGMO_WAIT 0x00000001
/* SYNCPOINT and NO_SYNCPOINT are separate bits, so setting one does not clear the other; an
   options word can carry both or neither. */
#define MQGMO_SYNCPOINT 0x00000002
#define MQGMO_NO_SYNCPOINT 0x00000004
#define MQGMO_SET_SIGNAL 0x00000008
#define MQGMO_BROWSE_FIRST 0x00000010
#define MQGMO_BROWSE_NEXT 0x00000020
#define MQGMO_ACCEPT_TRUNCATED_MSG 0x00000040
#define MQGMO_MARK_SKIP_BACKOUT 0x00000080
#define MQGMO_MSG_UNDER_CURSOR 0x00000100
#define MQGMO_LOCK 0x00000200
#define MQGMO_UNLOCK 0x00000400
#define MQGMO_BROWSE_MSG_UNDER_CURSOR 0x00000800
#define MQGMO_SYNCPOINT_IF_PERSISTENT 0x00001000
#define MQGMO_FAIL_IF_QUIESCING 0x00002000
#define MQGMO_CONVERT 0x00004000
#define MQGMO_LOGICAL_ORDER 0x00008000
#define MQGMO_COMPLETE_MSG 0x00010000
#define MQGMO_ALL_MSGS_AVAILABLE 0x00020000
#define MQGMO_ALL_SEGMENTS_AVAILABLE 0x00040000
#define MQGMO_PROPERTIES_AS_Q_DEF 0x00000000
/* The property options sit in the high bits out of numeric order: FORCE_MQRFH2 (0x02000000) lies
   below NO_PROPERTIES (0x04000000). */
#define MQGMO_NO_PROPERTIES 0x04000000
#define MQGMO_PROPERTIES_IN_HANDLE 0x08000000
#define MQGMO_PROPERTIES_FORCE_MQRFH2 0x02000000
#define MQGMO_PROPERTIES_COMPATIBILITY 0x10000000

/* Wait interval / match options */
#define MQWI_UNLIMITED (-1)
/* Match options are bits in MQGMO.MatchOptions. MQGMO_DEFAULT sets MSG_ID + CORREL_ID, 1 + 2 = 3,
   so a get with default options matches on both ids held in the MQMD it is passed. */
#define MQMO_NONE 0x00000000
#define MQMO_MATCH_MSG_ID 0x00000001
#define MQMO_MATCH_CORREL_ID 0x00000002
#define MQMO_MATCH_GROUP_ID 0x00000004
#define MQMO_MATCH_MSG_SEQ_NUMBER 0x00000008
#define MQMO_MATCH_OFFSET 0x00000010
#define MQMO_MATCH_MSG_TOKEN 0x00000020

/* Put-message options (MQPMO_*) */
#define MQPMO_NONE 0x00000000
#define MQPMO_SYNCPOINT 0x00000002
#define MQPMO_NO_SYNCPOINT 0x00000004
#define MQPMO_DEFAULT_CONTEXT 0x00000020
#define MQPMO_NEW_MSG_ID 0x00000040
#define MQPMO_NEW_CORREL_ID 0x00000080
/* The four context options use the same bit values, 0x100 to 0x800, as the MQOO_ open options of
   the same names. */
#define MQPMO_PASS_IDENTITY_CONTEXT 0x00000100
#define MQPMO_PASS_ALL_CONTEXT 0x00000200
#define MQPMO_SET_IDENTITY_CONTEXT 0x00000400
#define MQPMO_SET_ALL_CONTEXT 0x00000800
#define MQPMO_ALTERNATE_USER_AUTHORITY 0x00001000
#define MQPMO_FAIL_IF_QUIESCING 0x00002000
#define MQPMO_NO_CONTEXT 0x00004000
#define MQPMO_LOGICAL_ORDER 0x00008000
#define MQPMO_ASYNC_RESPONSE 0x00010000
#define MQPMO_SYNC_RESPONSE 0x00020000
#define MQPMO_RESOLVE_LOCAL_Q 0x00040000
#define MQPMO_WARN_IF_NO_SUBS_MATCHED 0x00080000
#define MQPMO_RETAIN 0x00200000
#define MQPMO_MD_FOR_OUTPUT_ONLY 0x00800000

/* Connect options (MQCNO_*) */
#define MQCNO_NONE 0x00000000
/* The binding choices SHARED, ISOLATED, LOCAL and CLIENT are separate bits, while STANDARD_BINDING
   is 0 and so is always present by default. */
#define MQCNO_STANDARD_BINDING 0x00000000
#define MQCNO_FASTPATH_BINDING 0x00000001
#define MQCNO_SERIALIZE_CONN_TAG_Q_MGR 0x00000002
#define MQCNO_HANDLE_SHARE_NONE 0x00000020
#define MQCNO_HANDLE_SHARE_BLOCK 0x00000040
#define MQCNO_HANDLE_SHARE_NO_BLOCK 0x00000080
#define MQCNO_SHARED_BINDING 0x00000100
#define MQCNO_ISOLATED_BINDING 0x00000200
#define MQCNO_LOCAL_BINDING 0x00000400
#define MQCNO_CLIENT_BINDING 0x00000800
#define MQCNO_ACCOUNTING_MQI_ENABLED 0x00001000
#define MQCNO_NO_CONV_SHARING 0x00010000
#define MQCNO_ALL_CONVS_SHARE 0x00040000
#define MQCNO_CD_FOR_OUTPUT_ONLY 0x00080000
#define MQCNO_USE_CD_SELECTION 0x00100000
#define MQCNO_GENERATE_CONN_TAG 0x00200000
#define MQCNO_RECONNECT_AS_DEF 0x00000000
#define MQCNO_RECONNECT 0x01000000
#define MQCNO_RECONNECT_DISABLED 0x02000000
#define MQCNO_RECONNECT_Q_MGR 0x04000000

/* Structure versions */
#define MQCNO_VERSION_1 1
/* Structure versions are plain numbers, unlike the MQTMC text versions. Every *_DEFAULT below sets
   version 1, so a caller that fills a field from a later version also raises Version; the matching
   *_LENGTH constant gives the size that version covers. */
#define MQCNO_VERSION_2 2
#define MQCNO_VERSION_3 3
#define MQCNO_VERSION_4 4
#define MQCNO_VERSION_5 5
#define MQCNO_VERSION_6 6
#define MQCNO_VERSION_7 7
#define MQCNO_VERSION_8 8
#define MQCNO_CURRENT_VERSION 8
#define MQCSP_VERSION_1 1
#define MQCSP_VERSION_2 2
#define MQCSP_VERSION_3 3
#define MQCSP_CURRENT_VERSION 3
#define MQOD_VERSION_1 1
#define MQOD_VERSION_2 2
#define MQOD_VERSION_3 3
#define MQOD_VERSION_4 4
#define MQOD_CURRENT_VERSION 4
#define MQMD_VERSION_1 1
#define MQMD_VERSION_2 2
#define MQMD_CURRENT_VERSION 2
#define MQGMO_VERSION_1 1
#define MQGMO_VERSION_2 2
#define MQGMO_VERSION_3 3
#define MQGMO_VERSION_4 4
#define MQGMO_CURRENT_VERSION 4
#define MQPMO_VERSION_1 1
#define MQPMO_VERSION_2 2
#define MQPMO_VERSION_3 3
#define MQPMO_CURRENT_VERSION 3
#define MQTM_VERSION_1 1
#define MQTM_CURRENT_VERSION 1
#define MQDLH_VERSION_1 1
#define MQDLH_CURRENT_VERSION 1

/* Authentication type */
#define MQCSP_AUTH_NONE 0
/* USER_ID_AND_PWD goes with the CSPUserId and CSPPassword pointer, offset and length fields of
   MQCSP, and ID_TOKEN goes with its Token fields. */
#define MQCSP_AUTH_USER_ID_AND_PWD 1
#define MQCSP_AUTH_ID_TOKEN 2

/* Completion codes */
#define MQCC_OK 0
/* Completion codes rise with severity (OK 0, WARNING 1, FAILED 2), so a test for greater than
   MQCC_OK catches both warnings and failures; MQCC_UNKNOWN (-1) falls outside that order. */
#define MQCC_WARNING 1
#define MQCC_FAILED 2
#define MQCC_UNKNOWN (-1)
/* MQRC_NONE (0) is the reason that goes with MQCC_OK; the numbered reasons further down all start
   at 2001. */
#define MQRC_NONE 0

/* Handles */
#define MQHC_DEF_HCONN 0
/* Reserved handle values: 0 is the default connection, -1 marks an unusable connection, object or
   message handle, and -3 an unassociated connection. MQHO_NONE and MQHM_NONE, both 0, mean no
   object and no message handle. */
#define MQHC_UNUSABLE_HCONN (-1)
#define MQHC_UNASSOCIATED_HCONN (-3)
#define MQHO_NONE 0
#define MQHO_UNUSABLE_HOBJ (-1)
#define MQHM_NONE 0
#define MQHM_UNUSABLE_HMSG (-1)

/* Persistence / priority / expiry */
#define MQPER_NOT_PERSISTENT 0
/* Besides the two real persistence levels, the "as queue definition" and "as parent" choices are
   coded as 2 and -1. The priority choices use -1 to -3, so they cannot be confused with a stored
   priority level. */
#define MQPER_PERSISTENT 1
#define MQPER_PERSISTENCE_AS_Q_DEF 2
#define MQPER_PERSISTENCE_AS_PARENT (-1)
#define MQPRI_PRIORITY_AS_Q_DEF (-1)
#define MQPRI_PRIORITY_AS_PARENT (-2)
#define MQPRI_PRIORITY_AS_PUBLISHED (-3)
#define MQEI_UNLIMITED (-1)

/* Message type / feedback / report / flags */
#define MQMT_SYSTEM_FIRST 1
/* System message types run from 1 to 65535 and application types from 65536 to 999999999;
   MQMD_DEFAULT uses MQMT_DATAGRAM (8). */
#define MQMT_REQUEST 1
#define MQMT_REPLY 2
#define MQMT_REPORT 4
#define MQMT_DATAGRAM 8
#define MQMT_SYSTEM_LAST 65535
#define MQMT_APPL_FIRST 65536
#define MQMT_APPL_LAST 999999999
#define MQFB_NONE 0
#define MQRO_NONE 0x00000000
#define MQRO_PAN 0x00000001
#define MQRO_NAN 0x00000002
#define MQRO_PASS_CORREL_ID 0x00000040
#define MQRO_PASS_MSG_ID 0x00000080
#define MQRO_COA 0x00000100
#define MQRO_COD 0x00000800
#define MQRO_EXPIRATION 0x00200000
#define MQRO_EXCEPTION 0x01000000
#define MQRO_DISCARD_MSG 0x08000000
#define MQMF_NONE 0
#define MQMF_SEGMENTATION_ALLOWED 1
#define MQOL_UNDEFINED (-1)
#define MQRL_UNDEFINED (-1)

/* Encoding / CCSID */
#define MQENC_INTEGER_NORMAL 1
/* Each number class has its own hex digit: integer 1 or 2, decimal 16 or 32 and float 256 or 512.
   An encoding is one value from each class added together, as MQENC_NATIVE shows. */
#define MQENC_INTEGER_REVERSED 2
#define MQENC_DECIMAL_NORMAL 16
#define MQENC_DECIMAL_REVERSED 32
#define MQENC_FLOAT_IEEE_NORMAL 256
#define MQENC_FLOAT_IEEE_REVERSED 512
/* UNDEFINED, DEFAULT and Q_MGR are all 0 and cannot be told apart once stored. The negative CCSIDs
   are markers rather than code pages, and MQCHARV_DEFAULT uses MQCCSI_APPL (-3). */
#define MQCCSI_UNDEFINED 0
#define MQCCSI_DEFAULT 0
#define MQCCSI_Q_MGR 0
#define MQCCSI_EMBEDDED (-1)
#define MQCCSI_INHERIT (-2)
#define MQCCSI_APPL (-3)
#define MQCCSI_AS_PUBLISHED (-4)

/* Application type */
#define MQAT_UNKNOWN (-1)
/* NO_CONTEXT (0) is the PutApplType that MQMD_DEFAULT sets. User-defined application types use the
   range 65536 to 999999999, the same bounds as application message types. */
#define MQAT_NO_CONTEXT 0
#define MQAT_CICS 1
#define MQAT_UNIX 6
#define MQAT_QMGR 7
#define MQAT_WINDOWS 9
#define MQAT_WINDOWS_NT 11
#define MQAT_JAVA 28
#define MQAT_USER_FIRST 65536
#define MQAT_USER_LAST 999999999

/* Object / queue types */
#define MQOT_NONE 0
/* Object and queue types are separate numberings: MQOT_ values go in MQOD.ObjectType, while the
   MQQT_ values describe a queue and are read through the MQIA_Q_TYPE selector. */
#define MQOT_Q 1
#define MQOT_PROCESS 3
#define MQOT_Q_MGR 5
#define MQQT_LOCAL 1
#define MQQT_MODEL 2
#define MQQT_ALIAS 3
#define MQQT_REMOTE 6
#define MQQT_CLUSTER 7
#define MQQDT_PREDEFINED 1
#define MQQDT_PERMANENT_DYNAMIC 2
#define MQQDT_TEMPORARY_DYNAMIC 3

/* Trigger control / type */
#define MQTC_OFF 0
/* Trigger control is a plain on/off value; the trigger types FIRST, EVERY and DEPTH are distinct
   numbers rather than bits. */
#define MQTC_ON 1
#define MQTT_NONE 0
#define MQTT_FIRST 1
#define MQTT_EVERY 2
#define MQTT_DEPTH 3

/* Queue attribute values */
#define MQQA_GET_ALLOWED 0
/* The attribute values reuse 0 and 1 across attributes, so a value read back means nothing without
   the selector it was read under. */
#define MQQA_GET_INHIBITED 1
#define MQQA_PUT_ALLOWED 0
#define MQQA_PUT_INHIBITED 1
#define MQQA_NOT_SHAREABLE 0
#define MQQA_SHAREABLE 1
#define MQQA_BACKOUT_NOT_HARDENED 0
#define MQQA_BACKOUT_HARDENED 1
#define MQMDS_PRIORITY 0
#define MQMDS_FIFO 1
#define MQUS_NORMAL 0
#define MQUS_TRANSMISSION 1
#define MQSP_NOT_AVAILABLE 0
#define MQSP_AVAILABLE 1
/* NOT_APPLICABLE (-1) and UNDEFINED (-2) can stand in place of an integer attribute value, so a
   negative result from an integer selector may be one of these markers. */
#define MQIAV_NOT_APPLICABLE (-1)
#define MQIAV_UNDEFINED (-2)
#define MQPL_ZOS 1
#define MQPL_UNIX 3
#define MQPL_OS400 4
#define MQPL_WINDOWS 5
#define MQPL_WINDOWS_NT 11

/* Integer attribute selectors (MQIA_*) */
#define MQIA_APPL_TYPE 1
/* Integer selectors lie in MQIA_FIRST to MQIA_LAST (1 to 2000) and character selectors in
   MQCA_FIRST to MQCA_LAST (2001 to 4000). In MQINQ and MQSET, a selector's range decides whether
   it takes a slot in pIntAttrs or a span of pCharAttrs. */
#define MQIA_CODED_CHAR_SET_ID 2
#define MQIA_CURRENT_Q_DEPTH 3
#define MQIA_DEF_INPUT_OPEN_OPTION 4
#define MQIA_DEF_PERSISTENCE 5
#define MQIA_DEF_PRIORITY 6
#define MQIA_DEFINITION_TYPE 7
#define MQIA_HARDEN_GET_BACKOUT 8
#define MQIA_INHIBIT_GET 9
#define MQIA_INHIBIT_PUT 10
#define MQIA_MAX_HANDLES 11
#define MQIA_USAGE 12
#define MQIA_MAX_MSG_LENGTH 13
#define MQIA_MAX_PRIORITY 14
#define MQIA_MAX_Q_DEPTH 15
#define MQIA_MSG_DELIVERY_SEQUENCE 16
#define MQIA_OPEN_INPUT_COUNT 17
#define MQIA_OPEN_OUTPUT_COUNT 18
#define MQIA_Q_TYPE 20
#define MQIA_RETENTION_INTERVAL 21
#define MQIA_BACKOUT_THRESHOLD 22
#define MQIA_SHAREABILITY 23
#define MQIA_TRIGGER_CONTROL 24
#define MQIA_TRIGGER_INTERVAL 25
#define MQIA_TRIGGER_MSG_PRIORITY 26
#define MQIA_TRIGGER_TYPE 28
#define MQIA_TRIGGER_DEPTH 29
#define MQIA_SYNCPOINT 30
#define MQIA_COMMAND_LEVEL 31
#define MQIA_PLATFORM 32
#define MQIA_MAX_UNCOMMITTED_MSGS 33
#define MQIA_FIRST 1
#define MQIA_LAST 2000
#define MQIA_LAST_USED 279

/* Character attribute selectors (MQCA_*) */
#define MQCA_APPL_ID 2001
/* In MQINQ and MQSET, each character selector takes as many characters of pCharAttrs as its
   attribute is long; for example, MQCA_Q_NAME takes MQ_Q_NAME_LENGTH, 48. */
#define MQCA_BASE_Q_NAME 2002
#define MQCA_CREATION_DATE 2004
#define MQCA_CREATION_TIME 2005
#define MQCA_DEAD_LETTER_Q_NAME 2006
#define MQCA_ENV_DATA 2007
#define MQCA_INITIATION_Q_NAME 2008
#define MQCA_PROCESS_DESC 2011
#define MQCA_PROCESS_NAME 2012
#define MQCA_Q_DESC 2013
#define MQCA_Q_MGR_NAME 2015
#define MQCA_Q_NAME 2016
#define MQCA_BACKOUT_REQ_Q_NAME 2019
#define MQCA_USER_DATA 2021
#define MQCA_TRIGGER_DATA 2023
#define MQCA_ALTERATION_DATE 2027
#define MQCA_ALTERATION_TIME 2028
#define MQCA_FIRST 2001
#define MQCA_LAST 4000
#define MQCA_LAST_USED 2138

/* String lengths (MQ_*_LENGTH) */
#define MQ_Q_NAME_LENGTH 48
/* These lengths equal the array typedefs used in the structures: 48 for queue, manager and process
   names and 64 for trigger data. The fields are fixed width with no NUL terminator. */
#define MQ_Q_MGR_NAME_LENGTH 48
#define MQ_OBJECT_NAME_LENGTH 48
#define MQ_PROCESS_NAME_LENGTH 48
#define MQ_PROCESS_APPL_ID_LENGTH 256
/* MQ_PROCESS_USER_DATA_LENGTH and ENV_DATA (128) are the widths of UserData and EnvData in MQTM
   and MQTMC2, and APPL_ID (256) is the width of their ApplId. */
#define MQ_PROCESS_USER_DATA_LENGTH 128
#define MQ_PROCESS_ENV_DATA_LENGTH 128
#define MQ_PROCESS_DESC_LENGTH 64
#define MQ_TRIGGER_DATA_LENGTH 64
#define MQ_Q_DESC_LENGTH 64
#define MQ_MSG_ID_LENGTH 24
#define MQ_CORREL_ID_LENGTH 24
#define MQ_GROUP_ID_LENGTH 24
#define MQ_FORMAT_LENGTH 8
#define MQ_USER_ID_LENGTH 12
#define MQ_ACCOUNTING_TOKEN_LENGTH 32
#define MQ_APPL_IDENTITY_DATA_LENGTH 32
#define MQ_PUT_APPL_NAME_LENGTH 28
#define MQ_PUT_DATE_LENGTH 8
#define MQ_PUT_TIME_LENGTH 8
#define MQ_APPL_ORIGIN_DATA_LENGTH 4
#define MQ_APPL_NAME_LENGTH 28
#define MQ_CONN_TAG_LENGTH 128
#define MQ_CONNECTION_ID_LENGTH 24
#define MQ_SECURITY_ID_LENGTH 40
#define MQ_MSG_TOKEN_LENGTH 16
#define MQ_CHANNEL_NAME_LENGTH 20
#define MQ_CONN_NAME_LENGTH 264
/* MQ_CSP_PASSWORD_LENGTH is a bound on the password text; MQCSP itself holds only a pointer and a
   length, so the bound is applied to CSPPasswordLength. */
#define MQ_CSP_PASSWORD_LENGTH 256
#define MQ_DATE_LENGTH 12
#define MQ_TIME_LENGTH 8
#define MQ_CREATION_DATE_LENGTH 12
#define MQ_CREATION_TIME_LENGTH 8

/* Reason codes */
#define MQRC_ALIAS_BASE_Q_TYPE_ERROR 2001
/* Reason codes start at 2001 with gaps and rise with no ordering by severity; only MQCC_ tells
   success from failure. */
#define MQRC_ALREADY_CONNECTED 2002
#define MQRC_BACKED_OUT 2003
#define MQRC_BUFFER_ERROR 2004
#define MQRC_BUFFER_LENGTH_ERROR 2005
#define MQRC_CHAR_ATTR_LENGTH_ERROR 2006
#define MQRC_CHAR_ATTRS_ERROR 2007
#define MQRC_CHAR_ATTRS_TOO_SHORT 2008
#define MQRC_CONNECTION_BROKEN 2009
#define MQRC_DATA_LENGTH_ERROR 2010
#define MQRC_DYNAMIC_Q_NAME_ERROR 2011
#define MQRC_ENVIRONMENT_ERROR 2012
#define MQRC_EXPIRY_ERROR 2013
#define MQRC_FEEDBACK_ERROR 2014
#define MQRC_GET_INHIBITED 2016
#define MQRC_HANDLE_NOT_AVAILABLE 2017
#define MQRC_HCONN_ERROR 2018
#define MQRC_HOBJ_ERROR 2019
#define MQRC_INHIBIT_VALUE_ERROR 2020
#define MQRC_INT_ATTR_COUNT_ERROR 2021
#define MQRC_INT_ATTR_COUNT_TOO_SMALL 2022
#define MQRC_INT_ATTRS_ARRAY_ERROR 2023
#define MQRC_SYNCPOINT_LIMIT_REACHED 2024
#define MQRC_MAX_CONNS_LIMIT_REACHED 2025
#define MQRC_MD_ERROR 2026
#define MQRC_MISSING_REPLY_TO_Q 2027
#define MQRC_MSG_TYPE_ERROR 2029
#define MQRC_MSG_TOO_BIG_FOR_Q 2030
#define MQRC_MSG_TOO_BIG_FOR_Q_MGR 2031
#define MQRC_NO_MSG_AVAILABLE 2033
#define MQRC_NO_MSG_UNDER_CURSOR 2034
#define MQRC_NOT_AUTHORIZED 2035
#define MQRC_NOT_OPEN_FOR_BROWSE 2036
#define MQRC_NOT_OPEN_FOR_INPUT 2037
#define MQRC_NOT_OPEN_FOR_INQUIRE 2038
#define MQRC_NOT_OPEN_FOR_OUTPUT 2039
#define MQRC_NOT_OPEN_FOR_SET 2040
#define MQRC_OBJECT_CHANGED 2041
#define MQRC_OBJECT_IN_USE 2042
#define MQRC_OBJECT_TYPE_ERROR 2043
#define MQRC_OD_ERROR 2044
#define MQRC_OPTION_NOT_VALID_FOR_TYPE 2045
#define MQRC_OPTIONS_ERROR 2046
#define MQRC_PERSISTENCE_ERROR 2047
#define MQRC_PERSISTENT_NOT_ALLOWED 2048
#define MQRC_PRIORITY_EXCEEDS_MAXIMUM 2049
#define MQRC_PRIORITY_ERROR 2050
#define MQRC_PUT_INHIBITED 2051
#define MQRC_Q_DELETED 2052
#define MQRC_Q_FULL 2053
#define MQRC_Q_NOT_EMPTY 2055
#define MQRC_Q_SPACE_NOT_AVAILABLE 2056
#define MQRC_Q_TYPE_ERROR 2057
#define MQRC_Q_MGR_NAME_ERROR 2058
#define MQRC_Q_MGR_NOT_AVAILABLE 2059
#define MQRC_REPORT_OPTIONS_ERROR 2061
#define MQRC_SECURITY_ERROR 2063
#define MQRC_SELECTOR_COUNT_ERROR 2065
#define MQRC_SELECTOR_LIMIT_EXCEEDED 2066
#define MQRC_SELECTOR_ERROR 2067
#define MQRC_SELECTOR_NOT_FOR_TYPE 2068
#define MQRC_STORAGE_NOT_AVAILABLE 2071
#define MQRC_SYNCPOINT_NOT_AVAILABLE 2072
#define MQRC_TRIGGER_CONTROL_ERROR 2075
#define MQRC_TRIGGER_DEPTH_ERROR 2076
#define MQRC_TRIGGER_MSG_PRIORITY_ERR 2077
#define MQRC_TRIGGER_TYPE_ERROR 2078
#define MQRC_TRUNCATED_MSG_ACCEPTED 2079
#define MQRC_TRUNCATED_MSG_FAILED 2080
#define MQRC_UNKNOWN_ALIAS_BASE_Q 2082
#define MQRC_UNKNOWN_OBJECT_NAME 2085
#define MQRC_UNKNOWN_OBJECT_Q_MGR 2086
#define MQRC_UNKNOWN_REMOTE_Q_MGR 2087
#define MQRC_WAIT_INTERVAL_ERROR 2090
#define MQRC_XMIT_Q_USAGE_ERROR 2092
#define MQRC_NOT_OPEN_FOR_PASS_ALL 2093
#define MQRC_NOT_OPEN_FOR_PASS_IDENT 2094
#define MQRC_NOT_OPEN_FOR_SET_ALL 2095
#define MQRC_NOT_OPEN_FOR_SET_IDENT 2096
#define MQRC_CONTEXT_HANDLE_ERROR 2097
#define MQRC_CONTEXT_NOT_AVAILABLE 2098
#define MQRC_OBJECT_ALREADY_EXISTS 2100
#define MQRC_OBJECT_DAMAGED 2101
#define MQRC_RESOURCE_PROBLEM 2102
#define MQRC_FORMAT_ERROR 2110
#define MQRC_SOURCE_CCSID_ERROR 2111
#define MQRC_SOURCE_INTEGER_ENC_ERROR 2112
#define MQRC_SOURCE_DECIMAL_ENC_ERROR 2113
#define MQRC_SOURCE_FLOAT_ENC_ERROR 2114
#define MQRC_TARGET_CCSID_ERROR 2115
#define MQRC_TARGET_INTEGER_ENC_ERROR 2116
#define MQRC_TARGET_DECIMAL_ENC_ERROR 2117
#define MQRC_TARGET_FLOAT_ENC_ERROR 2118
#define MQRC_NOT_CONVERTED 2119
#define MQRC_CONVERTED_MSG_TOO_BIG 2120
/* MQRC_TRUNCATED repeats 2120, the value of MQRC_CONVERTED_MSG_TOO_BIG, so only one of the two can
   label a switch case, and a table from code to text shows one name for both. */
#define MQRC_TRUNCATED 2120
#define MQRC_OUTCOME_PENDING 2124
#define MQRC_UOW_IN_PROGRESS 2128
#define MQRC_MULTIPLE_REASONS 2136
#define MQRC_CNO_ERROR 2139
#define MQRC_DLH_ERROR 2141
#define MQRC_HEADER_ERROR 2142
#define MQRC_DBCS_ERROR 2150
#define MQRC_OBJECT_NAME_ERROR 2152
#define MQRC_OBJECT_Q_MGR_NAME_ERROR 2153
#define MQRC_Q_MGR_QUIESCING 2161
#define MQRC_Q_MGR_STOPPING 2162
#define MQRC_PMO_ERROR 2173
#define MQRC_INCONSISTENT_PERSISTENCE 2185
#define MQRC_GMO_ERROR 2186
#define MQRC_CLUSTER_RESOLUTION_ERROR 2189
#define MQRC_CONVERTED_STRING_TOO_BIG 2190
#define MQRC_STORAGE_MEDIUM_FULL 2192
/* MQRC_PAGESET_FULL repeats 2192, the value of MQRC_STORAGE_MEDIUM_FULL, with the same consequence
   for switches and name tables. */
#define MQRC_PAGESET_FULL 2192
#define MQRC_UNEXPECTED_ERROR 2195
#define MQRC_UNKNOWN_XMIT_Q 2196
#define MQRC_UNKNOWN_DEF_XMIT_Q 2197
#define MQRC_CONNECTION_QUIESCING 2202
#define MQRC_CONNECTION_STOPPING 2203
#define MQRC_MSG_ID_ERROR 2206
#define MQRC_CORREL_ID_ERROR 2207
#define MQRC_NO_MSG_LOCKED 2209
#define MQRC_CONNECTION_NOT_AUTHORIZED 2217
#define MQRC_MSG_TOO_BIG_FOR_CHANNEL 2218
#define MQRC_CALL_IN_PROGRESS 2219
#define MQRC_UNIT_OF_WORK_NOT_STARTED 2232
#define MQRC_INCOMPLETE_GROUP 2241
#define MQRC_INCONSISTENT_UOW 2245
#define MQRC_MATCH_OPTIONS_ERROR 2247
#define MQRC_UOW_NOT_AVAILABLE 2255
#define MQRC_WRONG_GMO_VERSION 2256
#define MQRC_WRONG_MD_VERSION 2257
#define MQRC_TM_ERROR 2265
#define MQRC_PARTIALLY_CONVERTED 2272
#define MQRC_CONNECTION_ERROR 2273
#define MQRC_CD_ERROR 2277
#define MQRC_CLIENT_CONN_ERROR 2278
#define MQRC_CHANNEL_STOPPED_BY_USER 2279
#define MQRC_SERVICE_NOT_AVAILABLE 2285
#define MQRC_FUNCTION_NOT_SUPPORTED 2298
#define MQRC_CHAR_CONVERSION_ERROR 2340
#define MQRC_BACKOUT_THRESHOLD_REACHED 2362
#define MQRC_MSG_NOT_MATCHED 2363
#define MQRC_CHANNEL_SSL_ERROR 2371
#define MQRC_SCO_ERROR 2380
#define MQRC_KEY_REPOSITORY_ERROR 2381
#define MQRC_SSL_INITIALIZATION_ERROR 2393
#define MQRC_JSSE_ERROR 2397
#define MQRC_CLIENT_CHANNEL_CONFLICT 2423
#define MQRC_MAX_MSG_LENGTH_ERROR 2485
#define MQRC_CHANNEL_NOT_AVAILABLE 2537
#define MQRC_HOST_NOT_AVAILABLE 2538
#define MQRC_CHANNEL_CONFIG_ERROR 2539
#define MQRC_UNKNOWN_CHANNEL_NAME 2540
#define MQRC_STANDBY_Q_MGR 2543
#define MQRC_RECONNECTING 2544
#define MQRC_RECONNECTED 2545
#define MQRC_RECONNECT_FAILED 2548
#define MQRC_CALL_INTERRUPTED 2549
#define MQRC_CONNECTION_NOT_AVAILABLE 2568
#define MQRC_NOT_PRIVILEGED 2584
#define MQRC_FASTPATH_NOT_AVAILABLE 2590
#define MQRC_CERT_VAL_POLICY_ERROR 2593
#define MQRC_PASSWORD_PROTECTION_ERROR 2594
#define MQRC_CSP_ERROR 2595
#define MQRC_CCDT_URL_ERROR 2600

/* ---- Structure lengths ------------------------------------------------------- */
#if defined(MQ_64_BIT)
#define MQOD_LENGTH_2 208
/* MQOD, MQPMO, MQCNO and MQCSP contain pointers from some version on, so their lengths differ by
   pointer size. For example, MQOD version 2 adds six MQLONGs (24 bytes) and two MQPTRs to the 168
   bytes of version 1: 168 + 24 + 16 = 208 here, and 168 + 24 + 8 = 200 on 32-bit. */
#define MQOD_LENGTH_3 344
#define MQOD_LENGTH_4 424
#define MQPMO_LENGTH_2 160
#define MQPMO_LENGTH_3 184
/* MQCNO version 2 adds ClientConnOffset and ClientConnPtr to the 12-byte version 1. Here that is
   12 + 4 = 16 with the pointer at 16, giving 24; on 32-bit it is 12 + 4 + 4 = 20. */
#define MQCNO_LENGTH_2 24
#define MQCNO_LENGTH_3 152
#define MQCNO_LENGTH_4 168
#define MQCNO_LENGTH_5 200
#define MQCNO_LENGTH_6 224
#define MQCNO_LENGTH_7 256
#define MQCNO_LENGTH_8 272
/* MQCSP version 1 ends after CSPPasswordLength. Here that is 16 bytes of header and Reserved1,
   plus 8 + 4 + 4 for the user id, 8 reserved, and 8 + 4 + 4 for the password, which gives 56. The
   32-bit column drops 4 bytes per pointer, giving 48. */
#define MQCSP_LENGTH_1 56
#define MQCSP_LENGTH_2 80
#define MQCSP_LENGTH_3 104
#else
#define MQOD_LENGTH_2 200
#define MQOD_LENGTH_3 336
#define MQOD_LENGTH_4 400
#define MQPMO_LENGTH_2 152
#define MQPMO_LENGTH_3 176
#define MQCNO_LENGTH_2 20
#define MQCNO_LENGTH_3 148
#define MQCNO_LENGTH_4 156
#define MQCNO_LENGTH_5 188
#define MQCNO_LENGTH_6 208
#define MQCNO_LENGTH_7 240
#define MQCNO_LENGTH_8 252
#define MQCSP_LENGTH_1 48
#define MQCSP_LENGTH_2 68
#define MQCSP_LENGTH_3 88
#endif
/* MQOD_LENGTH_1 is the sum of the character fields up to AlternateUserId: 4 + 4 + 4 + 48 × 3 + 12
   = 168. It has no pointer, so one value serves both widths. */
#define MQOD_LENGTH_1 168
#define MQOD_CURRENT_LENGTH MQOD_LENGTH_4
/* MQMD has no pointers. Version 1 ends at ApplOriginData, 324 bytes, and version 2 adds GroupId
   (24) and four MQLONGs (16): 324 + 40 = 364. */
#define MQMD_LENGTH_1 324
#define MQMD_LENGTH_2 364
#define MQMD_CURRENT_LENGTH MQMD_LENGTH_2
/* MQGMO also has one set of lengths. Its eight-byte MsgHandle starts at offset 104, which is
   already eight-aligned, so version 4 is 112 bytes on both widths. */
#define MQGMO_LENGTH_1 72
#define MQGMO_LENGTH_2 80
#define MQGMO_LENGTH_3 100
#define MQGMO_LENGTH_4 112
#define MQGMO_CURRENT_LENGTH MQGMO_LENGTH_4
/* MQPMO version 1 is eight MQLONG-sized fields plus two 48-character names: 32 + 96 = 128. */
#define MQPMO_LENGTH_1 128
#define MQPMO_CURRENT_LENGTH MQPMO_LENGTH_3
#define MQCNO_LENGTH_1 12
#define MQCNO_CURRENT_LENGTH MQCNO_LENGTH_8
#define MQCSP_CURRENT_LENGTH MQCSP_LENGTH_3
#define MQTM_LENGTH_1 684
#define MQTM_CURRENT_LENGTH MQTM_LENGTH_1
/* MQTMC2 is all characters: 4 + 4 + 48 + 48 + 64 + 4 + 256 + 128 + 128 = 684 up to UserData, and
   QMgrName adds 48, giving 732. MQTM is also 684 because its two MQLONGs take the same four bytes
   as the character StrucId-sized fields. */
#define MQTMC2_LENGTH_1 684
#define MQTMC2_LENGTH_2 732
#define MQTMC2_CURRENT_LENGTH MQTMC2_LENGTH_2
/* MQDLH: 4 + 4 + 4 + 48 + 48 + 4 + 4 + 8 + 4 + 28 + 8 + 8 = 172. */
#define MQDLH_LENGTH_1 172
#define MQDLH_CURRENT_LENGTH MQDLH_LENGTH_1

/* ---- Field values used in defaults that have no table row above --------------- */
#define MQGS_NOT_IN_GROUP ' '
/* These single characters fill the MQCHAR status fields of MQGMO_DEFAULT, where a blank marks a
   message that is not in a group or segment. */
#define MQSS_NOT_A_SEGMENT ' '
#define MQSEG_INHIBITED ' '
#define MQPMRF_NONE 0x00000000
#define MQACTP_NEW 0

/* ---- MQCHARV: variable-length string -------------------------------------------- */
typedef struct tagMQCHARV {
  /* In the MQI, the string is located either by VSPtr or by VSOffset from the start of the
     enclosing structure. VSBufSize is the room available and VSLength the text length, or
     MQVS_NULL_TERMINATED. */
  MQPTR VSPtr;
  MQLONG VSOffset;
  MQLONG VSBufSize;
  MQLONG VSLength;
  MQLONG VSCCSID;
} MQCHARV;
typedef MQCHARV MQPOINTER PMQCHARV;
/* By default there is no string: a null pointer, zero offset, size and length, and the
   application's CCSID. */
#define MQCHARV_DEFAULT NULL, 0, 0, 0, MQCCSI_APPL
#define MQVS_NULL_TERMINATED (-1)

/* ---- MQOD: object descriptor ---------------------------------------------------- */
typedef struct tagMQOD {
  MQCHAR4 StrucId;
  MQLONG Version;
  MQLONG ObjectType;
  MQCHAR48 ObjectName;
  MQCHAR48 ObjectQMgrName;
  MQCHAR48 DynamicQName;
  MQCHAR12 AlternateUserId;
  /* RecsPresent through ResponseRecPtr are the version 2 fields; the two pointers here are what
     make the 64-bit and 32-bit lengths differ. */
  MQLONG RecsPresent;
  MQLONG KnownDestCount;
  MQLONG UnknownDestCount;
  MQLONG InvalidDestCount;
  MQLONG ObjectRecOffset;
  MQLONG ResponseRecOffset;
  MQPTR ObjectRecPtr;
  MQPTR ResponseRecPtr;
  /* AlternateSecurityId and the two resolved names are version 3: 208 + 40 + 48 + 48 = 344 on
     64-bit, and 200 + 136 = 336 on 32-bit. */
  MQBYTE40 AlternateSecurityId;
  MQCHAR48 ResolvedQName;
  MQCHAR48 ResolvedQMgrName;
  /* Version 4 adds three MQCHARVs and ResolvedType. On 64-bit that is 3 × 24 + 4 = 76 bytes, and
     with padding for pointer alignment the total is 424. On 32-bit it is 3 × 20 + 4 = 64, giving
     400. */
  MQCHARV ObjectString;
  MQCHARV SelectionString;
  MQCHARV ResObjectString;
  MQLONG ResolvedType;
} MQOD;
typedef MQOD MQPOINTER PMQOD;
/* As with every *_DEFAULT, this is brace-less: write MQOD od = {MQOD_DEFAULT}; so that the outer
   braces close the aggregate. DynamicQName gets AMQ.* with the rest of its 48 characters zero. */
#define MQOD_DEFAULT                                                                             \
  {MQOD_STRUC_ID_ARRAY}, MQOD_VERSION_1, MQOT_Q, {""}, {""}, {'A', 'M', 'Q', '.', '*'}, {""}, 0, \
      0, 0, 0, 0, 0, NULL, NULL, {MQSID_NONE_ARRAY}, {""}, {""}, {MQCHARV_DEFAULT},              \
      {MQCHARV_DEFAULT}, {MQCHARV_DEFAULT}, MQOT_NONE

/* ---- MQMD: message descriptor (version 2 layout) ----------------------------------- */
typedef struct tagMQMD {
  MQCHAR4 StrucId;
  MQLONG Version;
  MQLONG Report;
  MQLONG MsgType;
  MQLONG Expiry;
  MQLONG Feedback;
  MQLONG Encoding;
  MQLONG CodedCharSetId;
  MQCHAR8 Format;
  MQLONG Priority;
  MQLONG Persistence;
  MQBYTE24 MsgId;
  MQBYTE24 CorrelId;
  MQLONG BackoutCount;
  MQCHAR48 ReplyToQ;
  MQCHAR48 ReplyToQMgr;
  MQCHAR12 UserIdentifier;
  MQBYTE32 AccountingToken;
  MQCHAR32 ApplIdentityData;
  MQLONG PutApplType;
  MQCHAR28 PutApplName;
  MQCHAR8 PutDate;
  MQCHAR8 PutTime;
  MQCHAR4 ApplOriginData;
  /* GroupId is the first version 2 field, starting at offset 324. */
  MQBYTE24 GroupId;
  MQLONG MsgSeqNumber;
  MQLONG Offset;
  MQLONG MsgFlags;
  MQLONG OriginalLength;
} MQMD;
typedef MQMD MQPOINTER PMQMD;
/* Version stays 1 even though MQMD declares version 2 fields. Expiry is unlimited, encoding is
   native, priority and persistence come from the queue definition, MsgSeqNumber is 1 and
   OriginalLength is MQOL_UNDEFINED. */
#define MQMD_DEFAULT                                                                              \
  {MQMD_STRUC_ID_ARRAY}, MQMD_VERSION_1, MQRO_NONE, MQMT_DATAGRAM, MQEI_UNLIMITED, MQFB_NONE,     \
      MQENC_NATIVE, MQCCSI_Q_MGR, {MQFMT_NONE_ARRAY}, MQPRI_PRIORITY_AS_Q_DEF,                    \
      MQPER_PERSISTENCE_AS_Q_DEF, {MQMI_NONE_ARRAY}, {MQCI_NONE_ARRAY}, 0, {""}, {""}, {""},      \
      {MQACT_NONE_ARRAY}, {""}, MQAT_NO_CONTEXT, {""}, {""}, {""}, {""}, {MQGI_NONE_ARRAY}, 1, 0, \
      MQMF_NONE, MQOL_UNDEFINED

/* ---- MQGMO: get-message options ---------------------------------------------------- */
typedef struct tagMQGMO {
  MQCHAR4 StrucId;
  MQLONG Version;
  MQLONG Options;
  MQLONG WaitInterval;
  MQLONG Signal1;
  MQLONG Signal2;
  MQCHAR48 ResolvedQName;
  MQLONG MatchOptions;
  /* The four one-character fields pack into four bytes, so version 2 is 72 + 4 (MatchOptions) + 4
     = 80, and MsgToken starts at offset 80. */
  MQCHAR GroupStatus;
  MQCHAR SegmentStatus;
  MQCHAR Segmentation;
  MQCHAR Reserved1;
  MQBYTE16 MsgToken;
  MQLONG ReturnedLength;
  /* Reserved2 takes offsets 100 to 103, so MsgHandle starts eight-aligned at 104 on both widths. */
  MQLONG Reserved2;
  MQHMSG MsgHandle;
} MQGMO;
typedef MQGMO MQPOINTER PMQGMO;
/* The options sum to 0, the wait interval is 0, ReturnedLength is MQRL_UNDEFINED, and the match
   options are 3 as worked above. */
#define MQGMO_DEFAULT                                                                            \
  {MQGMO_STRUC_ID_ARRAY}, MQGMO_VERSION_1, (MQGMO_NO_WAIT + MQGMO_PROPERTIES_AS_Q_DEF), 0, 0, 0, \
      {""}, (MQMO_MATCH_MSG_ID + MQMO_MATCH_CORREL_ID), MQGS_NOT_IN_GROUP, MQSS_NOT_A_SEGMENT,   \
      MQSEG_INHIBITED, ' ', {MQMTOK_NONE_ARRAY}, MQRL_UNDEFINED, 0, MQHM_NONE

/* ---- MQPMO: put-message options ---------------------------------------------------- */
typedef struct tagMQPMO {
  MQCHAR4 StrucId;
  MQLONG Version;
  MQLONG Options;
  MQLONG Timeout;
  /* Context is an object handle rather than a flag; it pairs with the PASS context put options. */
  MQHOBJ Context;
  MQLONG KnownDestCount;
  MQLONG UnknownDestCount;
  MQLONG InvalidDestCount;
  MQCHAR48 ResolvedQName;
  MQCHAR48 ResolvedQMgrName;
  /* Version 2 starts here: 128 + 16 for four MQLONGs, plus two pointers, gives 160 on 64-bit and
     152 on 32-bit. Version 3 adds two MQHMSGs and two MQLONGs (24 bytes), giving 184 and 176. */
  MQLONG RecsPresent;
  MQLONG PutMsgRecFields;
  MQLONG PutMsgRecOffset;
  MQLONG ResponseRecOffset;
  MQPTR PutMsgRecPtr;
  MQPTR ResponseRecPtr;
  MQHMSG OriginalMsgHandle;
  MQHMSG NewMsgHandle;
  MQLONG Action;
  MQLONG PubLevel;
} MQPMO;
typedef MQPMO MQPOINTER PMQPMO;
/* Timeout starts at -1, both message handles are MQHM_NONE, Action is MQACTP_NEW, and PubLevel is
   9. */
#define MQPMO_DEFAULT                                                                   \
  {MQPMO_STRUC_ID_ARRAY}, MQPMO_VERSION_1, MQPMO_NONE, (-1), 0, 0, 0, 0, {""}, {""}, 0, \
      MQPMRF_NONE, 0, 0, NULL, NULL, MQHM_NONE, MQHM_NONE, MQACTP_NEW, 9

/* ---- MQCSP: security parameters ---------------------------------------------------- */
typedef struct tagMQCSP {
  MQCHAR4 StrucId;
  MQLONG Version;
  MQLONG AuthenticationType;
  /* The Reserved byte arrays keep every pointer eight-aligned on 64-bit: Reserved1 places
     CSPUserIdPtr at offset 16, and each later Reserved array fills out the gap after an offset and
     length pair. */
  MQBYTE4 Reserved1;
  MQPTR CSPUserIdPtr;
  MQLONG CSPUserIdOffset;
  MQLONG CSPUserIdLength;
  MQBYTE8 Reserved2;
  MQPTR CSPPasswordPtr;
  MQLONG CSPPasswordOffset;
  MQLONG CSPPasswordLength;
  MQBYTE8 Reserved3;
  MQPTR InitialKeyPtr;
  MQLONG InitialKeyOffset;
  MQLONG InitialKeyLength;
  MQBYTE8 Reserved4;
  MQPTR TokenPtr;
  MQLONG TokenOffset;
  MQLONG TokenLength;
} MQCSP;
typedef MQCSP MQPOINTER PMQCSP;
/* No authentication, null pointers, and zero offsets and lengths for user id, password, initial
   key and token. */
#define MQCSP_DEFAULT                                                                             \
  {MQCSP_STRUC_ID_ARRAY}, MQCSP_VERSION_1, MQCSP_AUTH_NONE, {'\0', '\0', '\0', '\0'}, NULL, 0, 0, \
      {'\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'}, NULL, 0, 0,                               \
      {'\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'}, NULL, 0, 0,                               \
      {'\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'}, NULL, 0, 0

/* ---- MQCNO: connect options -------------------------------------------------------- */
typedef struct tagMQCNO {
  MQCHAR4 StrucId;
  MQLONG Version;
  MQLONG Options;
  MQLONG ClientConnOffset;
  MQPTR ClientConnPtr;
  MQBYTE128 ConnTag;
  /* SSLConfigPtr and SSLConfigOffset are version 4: 152 + 8 + 4 = 164, padded to 168 on 64-bit,
     and 148 + 8 = 156 on 32-bit. */
  PMQSCO SSLConfigPtr;
  MQLONG SSLConfigOffset;
  /* ConnectionId, SecurityParmsOffset and SecurityParmsPtr are version 5: 164 + 24 + 4 + 8 = 200
     on 64-bit, and 156 + 24 + 4 + 4 = 188 on 32-bit. */
  MQBYTE24 ConnectionId;
  MQLONG SecurityParmsOffset;
  PMQCSP SecurityParmsPtr;
  /* The CCDT URL fields and Reserved are version 6 (224 or 208), ApplName and Reserved2 are
     version 7 (256 or 240), and the BalanceParms fields with Reserved3 are version 8 (272 or 252). */
  PMQCHAR CCDTUrlPtr;
  MQLONG CCDTUrlOffset;
  MQLONG CCDTUrlLength;
  MQBYTE8 Reserved;
  MQCHAR28 ApplName;
  MQBYTE4 Reserved2;
  PMQBNO BalanceParmsPtr;
  MQLONG BalanceParmsOffset;
  MQBYTE4 Reserved3;
} MQCNO;
typedef MQCNO MQPOINTER PMQCNO;
/* Version 1 with no options. All pointers are NULL, ConnTag and ConnectionId are zero bytes,
   ApplName is 28 blanks, and the reserved arrays are zero. */
#define MQCNO_DEFAULT                                                                       \
  {MQCNO_STRUC_ID_ARRAY}, MQCNO_VERSION_1, MQCNO_NONE, 0, NULL, {MQCT_NONE_ARRAY}, NULL, 0, \
      {MQCONNID_NONE_ARRAY}, 0, NULL, NULL, 0, 0,                                           \
      {'\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0'}, {MQAN_NONE_ARRAY},                  \
      {'\0', '\0', '\0', '\0'}, NULL, 0, {                                                  \
    '\0', '\0', '\0', '\0'                                                                  \
  }

/* ---- MQTM: trigger message (binary form) ------------------------------------------- */
typedef struct tagMQTM {
  /* This is the binary trigger message. StrucId, QName and the other text fields match MQTMC2, but
     Version and ApplType are MQLONGs here rather than four characters. */
  MQCHAR4 StrucId;
  MQLONG Version;
  MQCHAR48 QName;
  MQCHAR48 ProcessName;
  MQCHAR64 TriggerData;
  MQLONG ApplType;
  MQCHAR256 ApplId;
  MQCHAR128 EnvData;
  MQCHAR128 UserData;
} MQTM;
typedef MQTM MQPOINTER PMQTM;
#define MQTM_DEFAULT \
  {MQTM_STRUC_ID_ARRAY}, MQTM_VERSION_1, {""}, {""}, {""}, 0, {""}, {""}, { "" }

/* ---- MQTMC2: trigger message (character form, version 2) ---------------------------- */
typedef struct tagMQTMC2 {
  /* Every member is a character array, so there is no padding. QName starts at offset 8,
     TriggerData at 104, ApplId at 172, UserData at 556 and QMgrName at 684. */
  MQCHAR4 StrucId;
  MQCHAR4 Version;
  MQCHAR48 QName;
  MQCHAR48 ProcessName;
  MQCHAR64 TriggerData;
  MQCHAR4 ApplType;
  MQCHAR256 ApplId;
  MQCHAR128 EnvData;
  MQCHAR128 UserData;
  /* QMgrName lies past MQTMC2_LENGTH_1, which is why version 1 of the character trigger message is
     only 684 bytes. */
  MQCHAR48 QMgrName;
} MQTMC2;
typedef MQTMC2 MQPOINTER PMQTMC2;
/* Only StrucId and Version are set. Every other field gets an empty-string initialiser, which
   fills it with zero bytes rather than blanks. */
#define MQTMC2_DEFAULT \
  {MQTMC_STRUC_ID_ARRAY}, {MQTMC_VERSION_2_ARRAY}, {""}, {""}, {""}, {""}, {""}, {""}, {""}, { "" }

/* ---- MQDLH: dead-letter header ------------------------------------------------------ */
typedef struct tagMQDLH {
  MQCHAR4 StrucId;
  MQLONG Version;
  /* Reason holds the MQRC_ code explaining why the message was put on the dead-letter queue;
     DestQName and DestQMgrName record where it was headed. */
  MQLONG Reason;
  MQCHAR48 DestQName;
  MQCHAR48 DestQMgrName;
  MQLONG Encoding;
  MQLONG CodedCharSetId;
  MQCHAR8 Format;
  MQLONG PutApplType;
  MQCHAR28 PutApplName;
  MQCHAR8 PutDate;
  MQCHAR8 PutTime;
} MQDLH;
typedef MQDLH MQPOINTER PMQDLH;
/* Version 1, no reason, undefined CCSID and a blank format, with the name, date and time fields
   zero-filled. */
#define MQDLH_DEFAULT                                                                  \
  {MQDLH_STRUC_ID_ARRAY}, MQDLH_VERSION_1, MQRC_NONE, {""}, {""}, 0, MQCCSI_UNDEFINED, \
      {MQFMT_NONE_ARRAY}, 0, {""}, {""}, {                                             \
    ""                                                                                 \
  }

/* ---- MQI calls ------------------------------------------------------------------ */
void MQENTRY MQCONN(PMQCHAR pQMgrName, PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason);
/* MQCONNX extends MQCONN with an MQCNO, whose SecurityParmsPtr can carry an MQCSP when its Version
   is 5 or more. */
void MQENTRY MQCONNX(PMQCHAR pQMgrName, PMQCNO pConnectOpts, PMQHCONN pHconn, PMQLONG pCompCode,
                     PMQLONG pReason);
/* The connection handle is passed by pointer so the call can write it back; MQCLOSE below does the
   same for the object handle. */
void MQENTRY MQDISC(PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason);
/* The object descriptor, message descriptor and option structures are passed as PMQVOID, so the
   compiler does not check that an MQOD, MQMD, MQGMO or MQPMO is what gets passed. */
void MQENTRY MQOPEN(MQHCONN Hconn, PMQVOID pObjDesc, MQLONG Options, PMQHOBJ pHobj,
                    PMQLONG pCompCode, PMQLONG pReason);
void MQENTRY MQCLOSE(MQHCONN Hconn, PMQHOBJ pHobj, MQLONG Options, PMQLONG pCompCode,
                     PMQLONG pReason);
/* BufferLength is the room in pBuffer, and pDataLength receives the message length, which can
   exceed BufferLength when the message is truncated. */
void MQENTRY MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts,
                   MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode,
                   PMQLONG pReason);
void MQENTRY MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts,
                   MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason);
void MQENTRY MQPUT1(MQHCONN Hconn, PMQVOID pObjDesc, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts,
                    MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason);
/* SelectorCount entries of pSelectors are split by range into IntAttrCount integers in pIntAttrs
   and CharAttrLength characters of pCharAttrs; MQSET takes the same shape of arguments to write
   the attributes. */
void MQENTRY MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors,
                   MQLONG IntAttrCount, PMQLONG pIntAttrs, MQLONG CharAttrLength,
                   PMQCHAR pCharAttrs, PMQLONG pCompCode, PMQLONG pReason);
void MQENTRY MQSET(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors,
                   MQLONG IntAttrCount, PMQLONG pIntAttrs, MQLONG CharAttrLength,
                   PMQCHAR pCharAttrs, PMQLONG pCompCode, PMQLONG pReason);
/* MQCMIT and MQBACK act on the whole connection, ending its unit of work, rather than on any one
   object handle. */
void MQENTRY MQCMIT(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason);
void MQENTRY MQBACK(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason);

#if defined(__cplusplus)
}
#endif

#endif /* QMLITE_CMQC_H */
