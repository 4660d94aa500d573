/* cmqstrc.h - qmlite's value-to-name functions for MQI constants: MQRC_STR gives a
 * reason code's name (for example "MQRC_UNKNOWN_OBJECT_NAME"), MQCC_STR a completion
 * code's name; both give "" for a value they do not know, as IBM's do. They return
 * char * like IBM's; unlike IBM's they are static inline, so several translation units
 * may include this header.
 */
#ifndef QMLITE_CMQSTRC_H
#define QMLITE_CMQSTRC_H

#include "cmqc.h"

#if defined(__cplusplus)
extern "C" {
#endif

/* Maps a completion code to its constant's name with a switch over four values and keeps no state
   between calls. For example, MQCC_STR(2) returns "MQCC_FAILED", while MQCC_STR(3) reaches default
   and returns an empty string rather than NULL. A caller can therefore print the result with %s
   without checking it, but must test for "" to learn that the value was not recognised. */
static inline char *MQCC_STR(MQLONG v) {
  switch (v) {
    case 0: return (char *)"MQCC_OK";
    case 1: return (char *)"MQCC_WARNING";
    case 2: return (char *)"MQCC_FAILED";
    /* -1 has a case of its own, so it gets a name instead of the empty string. Any other negative
       value, such as -2, still falls to default. */
    case -1: return (char *)"MQCC_UNKNOWN";
    /* The cast only removes const from a string literal so the return type can be char *. The
       characters stay in the literal's storage, so a caller must never write through or free the
       pointer. Repeated calls with the same value give the same literal. */
    default: return (char *)"";
  }
}

/* Maps a reason code to the name of its MQRC_ constant, with one case per recognised value, and
   keeps no state between calls. The cases ascend from 0 to 2600 but are not contiguous. A value
   that lies between them, such as 2015 or 2099, has no case, so it reaches default and yields the
   empty string, just as a value outside the range does. */
static inline char *MQRC_STR(MQLONG v) {
  switch (v) {
    /* 0 is the only value below 2001 that has a case, so a successful call prints as MQRC_NONE.
       Any value from 1 to 2000 returns "". */
    case 0: return (char *)"MQRC_NONE";
    case 2001: return (char *)"MQRC_ALIAS_BASE_Q_TYPE_ERROR";
    case 2002: return (char *)"MQRC_ALREADY_CONNECTED";
    case 2003: return (char *)"MQRC_BACKED_OUT";
    case 2004: return (char *)"MQRC_BUFFER_ERROR";
    case 2005: return (char *)"MQRC_BUFFER_LENGTH_ERROR";
    case 2006: return (char *)"MQRC_CHAR_ATTR_LENGTH_ERROR";
    case 2007: return (char *)"MQRC_CHAR_ATTRS_ERROR";
    case 2008: return (char *)"MQRC_CHAR_ATTRS_TOO_SHORT";
    case 2009: return (char *)"MQRC_CONNECTION_BROKEN";
    case 2010: return (char *)"MQRC_DATA_LENGTH_ERROR";
    case 2011: return (char *)"MQRC_DYNAMIC_Q_NAME_ERROR";
    case 2012: return (char *)"MQRC_ENVIRONMENT_ERROR";
    case 2013: return (char *)"MQRC_EXPIRY_ERROR";
    case 2014: return (char *)"MQRC_FEEDBACK_ERROR";
    case 2016: return (char *)"MQRC_GET_INHIBITED";
    case 2017: return (char *)"MQRC_HANDLE_NOT_AVAILABLE";
    case 2018: return (char *)"MQRC_HCONN_ERROR";
    case 2019: return (char *)"MQRC_HOBJ_ERROR";
    case 2020: return (char *)"MQRC_INHIBIT_VALUE_ERROR";
    case 2021: return (char *)"MQRC_INT_ATTR_COUNT_ERROR";
    case 2022: return (char *)"MQRC_INT_ATTR_COUNT_TOO_SMALL";
    case 2023: return (char *)"MQRC_INT_ATTRS_ARRAY_ERROR";
    case 2024: return (char *)"MQRC_SYNCPOINT_LIMIT_REACHED";
    case 2025: return (char *)"MQRC_MAX_CONNS_LIMIT_REACHED";
    case 2026: return (char *)"MQRC_MD_ERROR";
    case 2027: return (char *)"MQRC_MISSING_REPLY_TO_Q";
    case 2029: return (char *)"MQRC_MSG_TYPE_ERROR";
    case 2030: return (char *)"MQRC_MSG_TOO_BIG_FOR_Q";
    case 2031: return (char *)"MQRC_MSG_TOO_BIG_FOR_Q_MGR";
    /* Adjacent codes are not always both named. 2033 and 2034 each have a case, but 2032 has none,
       so MQRC_STR(2032) returns "". */
    case 2033: return (char *)"MQRC_NO_MSG_AVAILABLE";
    case 2034: return (char *)"MQRC_NO_MSG_UNDER_CURSOR";
    case 2035: return (char *)"MQRC_NOT_AUTHORIZED";
    case 2036: return (char *)"MQRC_NOT_OPEN_FOR_BROWSE";
    case 2037: return (char *)"MQRC_NOT_OPEN_FOR_INPUT";
    case 2038: return (char *)"MQRC_NOT_OPEN_FOR_INQUIRE";
    case 2039: return (char *)"MQRC_NOT_OPEN_FOR_OUTPUT";
    case 2040: return (char *)"MQRC_NOT_OPEN_FOR_SET";
    case 2041: return (char *)"MQRC_OBJECT_CHANGED";
    case 2042: return (char *)"MQRC_OBJECT_IN_USE";
    case 2043: return (char *)"MQRC_OBJECT_TYPE_ERROR";
    case 2044: return (char *)"MQRC_OD_ERROR";
    case 2045: return (char *)"MQRC_OPTION_NOT_VALID_FOR_TYPE";
    case 2046: return (char *)"MQRC_OPTIONS_ERROR";
    case 2047: return (char *)"MQRC_PERSISTENCE_ERROR";
    case 2048: return (char *)"MQRC_PERSISTENT_NOT_ALLOWED";
    case 2049: return (char *)"MQRC_PRIORITY_EXCEEDS_MAXIMUM";
    case 2050: return (char *)"MQRC_PRIORITY_ERROR";
    case 2051: return (char *)"MQRC_PUT_INHIBITED";
    case 2052: return (char *)"MQRC_Q_DELETED";
    case 2053: return (char *)"MQRC_Q_FULL";
    case 2055: return (char *)"MQRC_Q_NOT_EMPTY";
    case 2056: return (char *)"MQRC_Q_SPACE_NOT_AVAILABLE";
    case 2057: return (char *)"MQRC_Q_TYPE_ERROR";
    case 2058: return (char *)"MQRC_Q_MGR_NAME_ERROR";
    case 2059: return (char *)"MQRC_Q_MGR_NOT_AVAILABLE";
    case 2061: return (char *)"MQRC_REPORT_OPTIONS_ERROR";
    case 2063: return (char *)"MQRC_SECURITY_ERROR";
    case 2065: return (char *)"MQRC_SELECTOR_COUNT_ERROR";
    case 2066: return (char *)"MQRC_SELECTOR_LIMIT_EXCEEDED";
    case 2067: return (char *)"MQRC_SELECTOR_ERROR";
    case 2068: return (char *)"MQRC_SELECTOR_NOT_FOR_TYPE";
    case 2071: return (char *)"MQRC_STORAGE_NOT_AVAILABLE";
    case 2072: return (char *)"MQRC_SYNCPOINT_NOT_AVAILABLE";
    case 2075: return (char *)"MQRC_TRIGGER_CONTROL_ERROR";
    case 2076: return (char *)"MQRC_TRIGGER_DEPTH_ERROR";
    case 2077: return (char *)"MQRC_TRIGGER_MSG_PRIORITY_ERR";
    case 2078: return (char *)"MQRC_TRIGGER_TYPE_ERROR";
    case 2079: return (char *)"MQRC_TRUNCATED_MSG_ACCEPTED";
    case 2080: return (char *)"MQRC_TRUNCATED_MSG_FAILED";
    case 2082: return (char *)"MQRC_UNKNOWN_ALIAS_BASE_Q";
    /* Worked trace: MQRC_STR(2085) matches this case and returns "MQRC_UNKNOWN_OBJECT_NAME". Its
       neighbours 2084 and 2088 have no case here, so both return "". */
    case 2085: return (char *)"MQRC_UNKNOWN_OBJECT_NAME";
    case 2086: return (char *)"MQRC_UNKNOWN_OBJECT_Q_MGR";
    case 2087: return (char *)"MQRC_UNKNOWN_REMOTE_Q_MGR";
    case 2090: return (char *)"MQRC_WAIT_INTERVAL_ERROR";
    case 2092: return (char *)"MQRC_XMIT_Q_USAGE_ERROR";
    case 2093: return (char *)"MQRC_NOT_OPEN_FOR_PASS_ALL";
    case 2094: return (char *)"MQRC_NOT_OPEN_FOR_PASS_IDENT";
    case 2095: return (char *)"MQRC_NOT_OPEN_FOR_SET_ALL";
    case 2096: return (char *)"MQRC_NOT_OPEN_FOR_SET_IDENT";
    case 2097: return (char *)"MQRC_CONTEXT_HANDLE_ERROR";
    case 2098: return (char *)"MQRC_CONTEXT_NOT_AVAILABLE";
    case 2100: return (char *)"MQRC_OBJECT_ALREADY_EXISTS";
    case 2101: return (char *)"MQRC_OBJECT_DAMAGED";
    case 2102: return (char *)"MQRC_RESOURCE_PROBLEM";
    case 2110: return (char *)"MQRC_FORMAT_ERROR";
    case 2111: return (char *)"MQRC_SOURCE_CCSID_ERROR";
    case 2112: return (char *)"MQRC_SOURCE_INTEGER_ENC_ERROR";
    case 2113: return (char *)"MQRC_SOURCE_DECIMAL_ENC_ERROR";
    case 2114: return (char *)"MQRC_SOURCE_FLOAT_ENC_ERROR";
    case 2115: return (char *)"MQRC_TARGET_CCSID_ERROR";
    case 2116: return (char *)"MQRC_TARGET_INTEGER_ENC_ERROR";
    case 2117: return (char *)"MQRC_TARGET_DECIMAL_ENC_ERROR";
    case 2118: return (char *)"MQRC_TARGET_FLOAT_ENC_ERROR";
    case 2119: return (char *)"MQRC_NOT_CONVERTED";
    case 2120: return (char *)"MQRC_CONVERTED_MSG_TOO_BIG";
    case 2124: return (char *)"MQRC_OUTCOME_PENDING";
    case 2128: return (char *)"MQRC_UOW_IN_PROGRESS";
    case 2136: return (char *)"MQRC_MULTIPLE_REASONS";
    case 2139: return (char *)"MQRC_CNO_ERROR";
    case 2141: return (char *)"MQRC_DLH_ERROR";
    case 2142: return (char *)"MQRC_HEADER_ERROR";
    case 2150: return (char *)"MQRC_DBCS_ERROR";
    case 2152: return (char *)"MQRC_OBJECT_NAME_ERROR";
    case 2153: return (char *)"MQRC_OBJECT_Q_MGR_NAME_ERROR";
    case 2161: return (char *)"MQRC_Q_MGR_QUIESCING";
    case 2162: return (char *)"MQRC_Q_MGR_STOPPING";
    case 2173: return (char *)"MQRC_PMO_ERROR";
    case 2185: return (char *)"MQRC_INCONSISTENT_PERSISTENCE";
    case 2186: return (char *)"MQRC_GMO_ERROR";
    case 2189: return (char *)"MQRC_CLUSTER_RESOLUTION_ERROR";
    case 2190: return (char *)"MQRC_CONVERTED_STRING_TOO_BIG";
    case 2192: return (char *)"MQRC_STORAGE_MEDIUM_FULL";
    /* Each returned string is the constant's identifier spelled exactly as written in its case, so
       log text can be matched against these cases directly. */
    case 2195: return (char *)"MQRC_UNEXPECTED_ERROR";
    case 2196: return (char *)"MQRC_UNKNOWN_XMIT_Q";
    case 2197: return (char *)"MQRC_UNKNOWN_DEF_XMIT_Q";
    case 2202: return (char *)"MQRC_CONNECTION_QUIESCING";
    case 2203: return (char *)"MQRC_CONNECTION_STOPPING";
    case 2206: return (char *)"MQRC_MSG_ID_ERROR";
    case 2207: return (char *)"MQRC_CORREL_ID_ERROR";
    case 2209: return (char *)"MQRC_NO_MSG_LOCKED";
    case 2217: return (char *)"MQRC_CONNECTION_NOT_AUTHORIZED";
    case 2218: return (char *)"MQRC_MSG_TOO_BIG_FOR_CHANNEL";
    case 2219: return (char *)"MQRC_CALL_IN_PROGRESS";
    case 2232: return (char *)"MQRC_UNIT_OF_WORK_NOT_STARTED";
    case 2241: return (char *)"MQRC_INCOMPLETE_GROUP";
    case 2245: return (char *)"MQRC_INCONSISTENT_UOW";
    case 2247: return (char *)"MQRC_MATCH_OPTIONS_ERROR";
    case 2255: return (char *)"MQRC_UOW_NOT_AVAILABLE";
    case 2256: return (char *)"MQRC_WRONG_GMO_VERSION";
    case 2257: return (char *)"MQRC_WRONG_MD_VERSION";
    case 2265: return (char *)"MQRC_TM_ERROR";
    case 2272: return (char *)"MQRC_PARTIALLY_CONVERTED";
    case 2273: return (char *)"MQRC_CONNECTION_ERROR";
    case 2277: return (char *)"MQRC_CD_ERROR";
    case 2278: return (char *)"MQRC_CLIENT_CONN_ERROR";
    case 2279: return (char *)"MQRC_CHANNEL_STOPPED_BY_USER";
    case 2285: return (char *)"MQRC_SERVICE_NOT_AVAILABLE";
    case 2298: return (char *)"MQRC_FUNCTION_NOT_SUPPORTED";
    case 2340: return (char *)"MQRC_CHAR_CONVERSION_ERROR";
    case 2362: return (char *)"MQRC_BACKOUT_THRESHOLD_REACHED";
    case 2363: return (char *)"MQRC_MSG_NOT_MATCHED";
    case 2371: return (char *)"MQRC_CHANNEL_SSL_ERROR";
    case 2380: return (char *)"MQRC_SCO_ERROR";
    case 2381: return (char *)"MQRC_KEY_REPOSITORY_ERROR";
    case 2393: return (char *)"MQRC_SSL_INITIALIZATION_ERROR";
    case 2397: return (char *)"MQRC_JSSE_ERROR";
    case 2423: return (char *)"MQRC_CLIENT_CHANNEL_CONFLICT";
    case 2485: return (char *)"MQRC_MAX_MSG_LENGTH_ERROR";
    case 2537: return (char *)"MQRC_CHANNEL_NOT_AVAILABLE";
    case 2538: return (char *)"MQRC_HOST_NOT_AVAILABLE";
    case 2539: return (char *)"MQRC_CHANNEL_CONFIG_ERROR";
    case 2540: return (char *)"MQRC_UNKNOWN_CHANNEL_NAME";
    case 2543: return (char *)"MQRC_STANDBY_Q_MGR";
    case 2544: return (char *)"MQRC_RECONNECTING";
    case 2545: return (char *)"MQRC_RECONNECTED";
    case 2548: return (char *)"MQRC_RECONNECT_FAILED";
    case 2549: return (char *)"MQRC_CALL_INTERRUPTED";
    case 2568: return (char *)"MQRC_CONNECTION_NOT_AVAILABLE";
    case 2584: return (char *)"MQRC_NOT_PRIVILEGED";
    case 2590: return (char *)"MQRC_FASTPATH_NOT_AVAILABLE";
    case 2593: return (char *)"MQRC_CERT_VAL_POLICY_ERROR";
    case 2594: return (char *)"MQRC_PASSWORD_PROTECTION_ERROR";
    case 2595: return (char *)"MQRC_CSP_ERROR";
    /* 2600 is the highest value with a case. Every larger value reaches default. */
    case 2600: return (char *)"MQRC_CCDT_URL_ERROR";
    /* Unknown reason codes give an empty literal, never NULL, matching MQCC_STR, so the result can
       always be handed to string functions. As in MQCC_STR, the text must not be modified or
       freed. */
    default: return (char *)"";
  }
}

#if defined(__cplusplus)
}
#endif

#endif /* QMLITE_CMQSTRC_H */
