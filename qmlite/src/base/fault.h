// Fault injection for tests: QMLITE_FAIL="CALL:REASON[@N],..." makes every call of the
// MQI function CALL (or only its Nth call) fail with MQCC_FAILED and REASON, before the
// call has any effect. Calls are counted from the moment QMLITE_FAIL took its current
// value (from process start, for a process that starts with it set).
#pragma once

namespace qmlite {

// The reason to fail this call of `call` (e.g. "MQGET") with, or 0 to run it.
// Counts the call. Malformed entries are ignored.
int InjectedFailure(const char* call);

}  // namespace qmlite
