// What a queue manager writes into a put message's descriptor: a unique message id and
// the identity and origin context (user, program, application type, GMT date and time).
#pragma once

#include <cmqc.h>

namespace qmlite {

// Unique across processes and time: process id, clock and a per-process counter.
void GenerateMsgId(MQBYTE24 msg_id);
// UserIdentifier from the OS user; AccountingToken and ApplIdentityData blank/zero.
void FillIdentityContext(MQMD& md);
// PutApplType MQAT_DEFAULT (the platform's), PutApplName from the program name,
// PutDate/PutTime now (GMT).
void FillOriginContext(MQMD& md);
// MQPMO_NO_CONTEXT: identity and origin fields blank.
void ClearContext(MQMD& md);
// Copies identity (and, with `origin`, origin) context from `from` into `to`.
void CopyContext(const MQMD& from, MQMD& to, bool origin);

}  // namespace qmlite
