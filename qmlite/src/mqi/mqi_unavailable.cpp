// The calls of IBM MQ's interface that qmlite does not provide: publish/subscribe (MQSUB,
// MQSUBRQ), message handles and their properties (MQCRTMH, MQDLTMH, MQSETMP, MQINQMP,
// MQDLTMP, MQBUFMH, MQMHBUF) and asynchronous consume (MQCB, MQCTL). Each checks its
// connection handle and then fails as IBM MQ fails where a function is not available in
// the environment: MQCC_FAILED with MQRC_FUNCTION_NOT_SUPPORTED.
#include "mqi/connection.h"

using namespace qmlite;

namespace {

void Unavailable(const char* name, MQHCONN hconn, PMQLONG comp_code, PMQLONG reason) {
  RunCall(name, comp_code, reason, [&]() -> MQLONG {
    ConnectionRef conn(hconn);
    throw MqiFailure{MQRC_FUNCTION_NOT_SUPPORTED};
  });
}

}  // namespace

extern "C" {

void MQENTRY MQSUB(MQHCONN Hconn, PMQVOID, PMQHOBJ, PMQHOBJ, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQSUB", Hconn, pCompCode, pReason);
}

void MQENTRY MQSUBRQ(MQHCONN Hconn, MQHOBJ, MQLONG, PMQVOID, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQSUBRQ", Hconn, pCompCode, pReason);
}

void MQENTRY MQCRTMH(MQHCONN Hconn, PMQVOID, PMQHMSG, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQCRTMH", Hconn, pCompCode, pReason);
}

void MQENTRY MQDLTMH(MQHCONN Hconn, PMQHMSG, PMQVOID, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQDLTMH", Hconn, pCompCode, pReason);
}

void MQENTRY MQSETMP(MQHCONN Hconn, MQHMSG, PMQVOID, PMQCHARV, PMQVOID, MQLONG, MQLONG, PMQVOID,
                     PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQSETMP", Hconn, pCompCode, pReason);
}

void MQENTRY MQINQMP(MQHCONN Hconn, MQHMSG, PMQVOID, PMQCHARV, PMQVOID, PMQLONG, MQLONG, PMQVOID,
                     PMQLONG, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQINQMP", Hconn, pCompCode, pReason);
}

void MQENTRY MQDLTMP(MQHCONN Hconn, MQHMSG, PMQVOID, PMQCHARV, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQDLTMP", Hconn, pCompCode, pReason);
}

void MQENTRY MQBUFMH(MQHCONN Hconn, MQHMSG, PMQVOID, PMQVOID, MQLONG, PMQVOID, PMQLONG,
                     PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQBUFMH", Hconn, pCompCode, pReason);
}

void MQENTRY MQMHBUF(MQHCONN Hconn, MQHMSG, PMQVOID, PMQCHARV, PMQVOID, MQLONG, PMQVOID, PMQLONG,
                     PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQMHBUF", Hconn, pCompCode, pReason);
}

void MQENTRY MQCB(MQHCONN Hconn, MQLONG, PMQVOID, MQHOBJ, PMQVOID, PMQVOID, PMQLONG pCompCode,
                  PMQLONG pReason) {
  Unavailable("MQCB", Hconn, pCompCode, pReason);
}

void MQENTRY MQCTL(MQHCONN Hconn, MQLONG, PMQVOID, PMQLONG pCompCode, PMQLONG pReason) {
  Unavailable("MQCTL", Hconn, pCompCode, pReason);
}

}  // extern "C"
