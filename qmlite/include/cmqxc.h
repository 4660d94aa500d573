/* cmqxc.h - qmlite's declaration of the IBM MQ channel definition that a client
 * connection names in MQCNO.ClientConnPtr: the MQCD structure, member for member in
 * IBM's field order, its initialisers MQCD_DEFAULT and MQCD_CLIENT_CONN_DEFAULT (IBM
 * documents both as starting at MQCD_VERSION_6, with the channel attributes' documented
 * defaults), and the values of its fields. Written from IBM's published definitions, as
 * cmqc.h, which it includes. qmlite makes no client connections: an MQCD given to MQCONNX
 * is refused (README.md).
 */
#ifndef QMLITE_CMQXC_H
#define QMLITE_CMQXC_H

#include "cmqc.h"

#if defined(__cplusplus)
extern "C" {
#endif

/* Structure versions and lengths */
#define MQCD_VERSION_1 1
#define MQCD_VERSION_2 2
#define MQCD_VERSION_3 3
#define MQCD_VERSION_4 4
#define MQCD_VERSION_5 5
#define MQCD_VERSION_6 6
#define MQCD_VERSION_7 7
#define MQCD_VERSION_8 8
#define MQCD_VERSION_9 9
#define MQCD_VERSION_10 10
#define MQCD_VERSION_11 11
#define MQCD_VERSION_12 12
/* MQCD_CURRENT_VERSION equals the number of the last versioned block in MQCD, which holds
   SPLProtection. Adding a block therefore means raising this value and adding a matching version
   constant and a length pair, so the three stay in step. */
#define MQCD_CURRENT_VERSION 12
/* Each MQCD_LENGTH_n is the byte size of MQCD up to the end of version n's fields. Versions 1 to 3
   hold only MQCHAR and MQLONG members, so their sizes do not depend on the build. From version 4
   on, the MQPTR members make the size depend on pointer width, hence the split on MQ_64_BIT below. */
#define MQCD_LENGTH_1 984
#define MQCD_LENGTH_2 1312
#define MQCD_LENGTH_3 1480
#if defined(MQ_64_BIT)
/* Version 4 on a 64-bit build: version 3's 1480 bytes plus nine MQLONG fields (36 bytes) reach
   1516. The first MQPTR needs 8-byte alignment, so padding brings the offset to 1520, and six
   8-byte pointers then add 48, giving 1568. */
#define MQCD_LENGTH_4 1568
#define MQCD_LENGTH_5 1584
#define MQCD_LENGTH_6 1688
#define MQCD_LENGTH_7 1792
#define MQCD_LENGTH_8 1888
#define MQCD_LENGTH_9 1912
#define MQCD_LENGTH_10 1920
#define MQCD_LENGTH_11 1984
#define MQCD_LENGTH_12 1992
#else
/* On 32-bit builds the version 4 block adds 36 bytes of MQLONG and six 4-byte pointers with no
   padding, so 1480 + 36 + 24 = 1540. */
#define MQCD_LENGTH_4 1540
#define MQCD_LENGTH_5 1552
#define MQCD_LENGTH_6 1648
#define MQCD_LENGTH_7 1748
#define MQCD_LENGTH_8 1840
#define MQCD_LENGTH_9 1864
#define MQCD_LENGTH_10 1876
#define MQCD_LENGTH_11 1940
#define MQCD_LENGTH_12 1944
#endif
/* The current length always follows the build's pointer width. Both initialisers store this value
   in StrucLength. */
#define MQCD_CURRENT_LENGTH MQCD_LENGTH_12

/* Channel types */
#define MQCHT_SENDER 1
#define MQCHT_SERVER 2
#define MQCHT_RECEIVER 3
#define MQCHT_REQUESTER 4
#define MQCHT_ALL 5
/* MQCHT_CLNTCONN is the ChannelType that MQCD_CLIENT_CONN_DEFAULT sets. MQCD_DEFAULT sets
   MQCHT_SENDER instead. */
#define MQCHT_CLNTCONN 6
#define MQCHT_SVRCONN 7
#define MQCHT_CLUSRCVR 8
#define MQCHT_CLUSSDR 9
#define MQCHT_MQTT 10
#define MQCHT_AMQP 11

/* Transport types */
#define MQXPT_ALL (-1)
#define MQXPT_LOCAL 0
#define MQXPT_LU62 1
#define MQXPT_TCP 2
#define MQXPT_NETBIOS 3
#define MQXPT_SPX 4
#define MQXPT_DECNET 5
#define MQXPT_UDP 6

/* Put authority, data conversion, MCA type, speed of non-persistent messages */
#define MQPA_DEFAULT 1
#define MQPA_CONTEXT 2
#define MQPA_ONLY_MCA 3
#define MQPA_ALTERNATE_OR_MCA 4
#define MQCDC_NO_SENDER_CONVERSION 0
#define MQCDC_SENDER_CONVERSION 1
#define MQMCAT_PROCESS 1
#define MQMCAT_THREAD 2
#define MQNPMS_NORMAL 1
#define MQNPMS_FAST 2

/* TLS client authentication, keep-alive, affinity, reconnection, protection */
#define MQSCA_REQUIRED 0
#define MQSCA_OPTIONAL 1
#define MQSCA_NEVER_REQUIRED 2
/* MQKAI_AUTO is a negative value, outside the range of an interval length, and both initialisers
   place it in KeepAliveInterval. */
#define MQKAI_AUTO (-1)
#define MQCAFTY_NONE 0
#define MQCAFTY_PREFERRED 1
#define MQRCN_NO 0
#define MQRCN_YES 1
#define MQRCN_Q_MGR 2
#define MQRCN_DISABLED 3
#define MQSPL_PASSTHRU 0
#define MQSPL_REMOVE 1
#define MQSPL_AS_POLICY 2

/* ---- MQCD: channel definition ------------------------------------------------------ */
typedef struct tagMQCD {
  /* The initialisers fill members by position, and the MQCD_LENGTH values depend on the declared
     order, so members must stay in this order. Inserting, removing or reordering a member shifts
     every later initialiser value onto the wrong field and invalidates the lengths of every later
     version. */
  MQCHAR ChannelName[20];
  MQLONG Version;
  MQLONG ChannelType;
  MQLONG TransportType;
  MQCHAR Desc[64];
  MQCHAR QMgrName[48];
  MQCHAR XmitQName[48];
  MQCHAR ShortConnectionName[20];
  MQCHAR MCAName[20];
  MQCHAR ModeName[8];
  MQCHAR TpName[64];
  MQLONG BatchSize;
  MQLONG DiscInterval;
  MQLONG ShortRetryCount;
  MQLONG ShortRetryInterval;
  MQLONG LongRetryCount;
  MQLONG LongRetryInterval;
  MQCHAR SecurityExit[128];
  MQCHAR MsgExit[128];
  MQCHAR SendExit[128];
  MQCHAR ReceiveExit[128];
  MQLONG SeqNumberWrap;
  MQLONG MaxMsgLength;
  MQLONG PutAuthority;
  MQLONG DataConversion;
  MQCHAR SecurityUserData[32];
  MQCHAR MsgUserData[32];
  MQCHAR SendUserData[32];
  MQCHAR ReceiveUserData[32];
  /* Version 2 */
  MQCHAR UserIdentifier[12];
  MQCHAR Password[12];
  MQCHAR MCAUserIdentifier[12];
  MQLONG MCAType;
  MQCHAR ConnectionName[264];
  MQCHAR RemoteUserIdentifier[12];
  MQCHAR RemotePassword[12];
  /* Version 3 */
  MQCHAR MsgRetryExit[128];
  MQCHAR MsgRetryUserData[32];
  MQLONG MsgRetryCount;
  MQLONG MsgRetryInterval;
  /* Version 4 */
  MQLONG HeartbeatInterval;
  MQLONG BatchInterval;
  MQLONG NonPersistentMsgSpeed;
  /* StrucLength first appears in the version 4 block. An MQCD at version 1 to 3 has no length
     field, so only its Version tells how much of the structure is present. */
  MQLONG StrucLength;
  MQLONG ExitNameLength;
  MQLONG ExitDataLength;
  MQLONG MsgExitsDefined;
  MQLONG SendExitsDefined;
  MQLONG ReceiveExitsDefined;
  MQPTR MsgExitPtr;
  MQPTR MsgUserDataPtr;
  MQPTR SendExitPtr;
  MQPTR SendUserDataPtr;
  MQPTR ReceiveExitPtr;
  MQPTR ReceiveUserDataPtr;
  /* Version 5 */
  MQPTR ClusterPtr;
  MQLONG ClustersDefined;
  MQLONG NetworkPriority;
  /* Version 6 */
  MQLONG LongMCAUserIdLength;
  MQLONG LongRemoteUserIdLength;
  MQPTR LongMCAUserIdPtr;
  MQPTR LongRemoteUserIdPtr;
  MQBYTE40 MCASecurityId;
  MQBYTE40 RemoteSecurityId;
  /* Version 7 */
  MQCHAR SSLCipherSpec[32];
  MQPTR SSLPeerNamePtr;
  MQLONG SSLPeerNameLength;
  MQLONG SSLClientAuth;
  MQLONG KeepAliveInterval;
  MQCHAR LocalAddress[48];
  MQLONG BatchHeartbeat;
  /* Version 8 */
  MQLONG HdrCompList[2];
  MQLONG MsgCompList[16];
  MQLONG CLWLChannelRank;
  MQLONG CLWLChannelPriority;
  MQLONG CLWLChannelWeight;
  MQLONG ChannelMonitoring;
  MQLONG ChannelStatistics;
  /* Version 9 */
  MQLONG SharingConversations;
  MQLONG PropertyControl;
  MQLONG MaxInstances;
  MQLONG MaxInstancesPerClient;
  MQLONG ClientChannelWeight;
  MQLONG ConnectionAffinity;
  /* Version 10 */
  MQLONG BatchDataLimit;
  MQLONG UseDLQ;
  MQLONG DefReconnect;
  /* Version 11 */
  MQCHAR CertificateLabel[64];
  /* Version 12 */
  MQLONG SPLProtection;
} MQCD;
typedef MQCD MQPOINTER PMQCD;
typedef PMQCD MQPOINTER PPMQCD;

/* The two initialisers differ only in ChannelType and TransportType. */
#define MQCD_DEFAULT                                                                               \
  {""}, MQCD_VERSION_6, MQCHT_SENDER, MQXPT_LU62, {""}, {""}, {""}, {""}, {""}, {""}, {""}, 50,    \
      6000, 10, 60, 999999999, 1200, {""}, {""}, {""}, {""}, 999999999, 4194304, MQPA_DEFAULT,     \
      MQCDC_NO_SENDER_CONVERSION, {""}, {""}, {""}, {""}, {""}, {""}, {""}, MQMCAT_PROCESS, {""},  \
      {""}, {""}, {""}, {""}, 10, 1000, 300, 0, MQNPMS_FAST, MQCD_CURRENT_LENGTH,                  \
      MQ_EXIT_NAME_LENGTH, MQ_EXIT_DATA_LENGTH, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, \
      0, 0, 0, 0, NULL, NULL, {MQSID_NONE_ARRAY}, {MQSID_NONE_ARRAY}, {""}, NULL, 0,               \
      MQSCA_REQUIRED, MQKAI_AUTO, {""}, 0, {MQCOMPRESS_NONE, MQCOMPRESS_NOT_AVAILABLE},            \
      {MQCOMPRESS_NONE,          MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE},                                                                  \
      0, 0, 50, 0, 0, 10, MQPROP_COMPATIBILITY, 999999999, 999999999, 0, MQCAFTY_PREFERRED, 5000,  \
      MQUSEDLQ_YES, MQRCN_NO, {""}, MQSPL_PASSTHRU
/* Like MQCD_DEFAULT, this expands to a bare comma list, so it must appear inside braces, as in
   MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};. Values map to MQCD members by position. For example, 50,
   6000, 10 and 60 fill BatchSize, DiscInterval, ShortRetryCount and ShortRetryInterval, and
   4194304 fills MaxMsgLength after SeqNumberWrap's 999999999. */
#define MQCD_CLIENT_CONN_DEFAULT                                                                   \
  {""}, MQCD_VERSION_6, MQCHT_CLNTCONN, MQXPT_TCP, {""}, {""}, {""}, {""}, {""}, {""}, {""}, 50,   \
      6000, 10, 60, 999999999, 1200, {""}, {""}, {""}, {""}, 999999999, 4194304, MQPA_DEFAULT,     \
      MQCDC_NO_SENDER_CONVERSION, {""}, {""}, {""}, {""}, {""}, {""}, {""}, MQMCAT_PROCESS, {""},  \
      {""}, {""}, {""}, {""}, 10, 1000, 300, 0, MQNPMS_FAST, MQCD_CURRENT_LENGTH,                  \
      MQ_EXIT_NAME_LENGTH, MQ_EXIT_DATA_LENGTH, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, \
      0, 0, 0, 0, NULL, NULL, {MQSID_NONE_ARRAY}, {MQSID_NONE_ARRAY}, {""}, NULL, 0,               \
      MQSCA_REQUIRED, MQKAI_AUTO, {""}, 0, {MQCOMPRESS_NONE, MQCOMPRESS_NOT_AVAILABLE},            \
      {MQCOMPRESS_NONE,          MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE, MQCOMPRESS_NOT_AVAILABLE,               \
       MQCOMPRESS_NOT_AVAILABLE},                                                                  \
      0, 0, 50, 0, 0, 10, MQPROP_COMPATIBILITY, 999999999, 999999999, 0, MQCAFTY_PREFERRED, 5000,  \
      MQUSEDLQ_YES, MQRCN_NO, {""}, MQSPL_PASSTHRU

#if defined(__cplusplus)
}
#endif

#endif /* QMLITE_CMQXC_H */
