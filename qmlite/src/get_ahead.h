// Taking messages ahead of gets under syncpoint. One write transaction reserves a run of
// the oldest messages for the connection's unit of work; the gets that follow hand them
// out from memory, each recorded only in the connection's lock file. The store learns of
// those gets when the unit of work ends, so a batch of gets costs two write transactions
// instead of one per message.
#pragma once

#include <cstdint>
#include <vector>

#include "connection.h"

namespace qmlite {

// How much one reservation may take.
constexpr int kReserveCount = 64;
constexpr std::int64_t kReserveBytes = 1 << 20;
// Bodies up to this size come with the reservation; larger ones are read at the get.
constexpr std::int64_t kReserveInlineBody = 64 << 10;

// Refills `obj`'s reservation from its queue; leaves it empty when the queue has nothing.
void ReserveAhead(Connection& conn, ObjectHandle& obj);

// Hands the oldest reserved message of `obj` to the application: records it, then drops
// it from the reservation. Throws StoreError, with the message still reserved, when it
// cannot be recorded.
void HandOutReserved(Connection& conn, ObjectHandle& obj);

// Makes `obj`'s reserved messages available to everyone again.
void ReleaseReservation(Connection& conn, ObjectHandle& obj);

// Backs out the connection's unit of work, handed-out gets included, and releases every
// handle's reservation, so the next get starts again from the oldest message.
void BackOut(Connection& conn);

// Commits the connection's unit of work, waiting for the disk only when it holds a
// persistent message: as with IBM MQ, non-persistent messages need no log force. A
// commit lost in a crash brings its gets back, never loses a message. With `release`,
// every handle's reservation is given back as well; without, half-used runs are refilled.
void Commit(Connection& conn, bool release);

// Gets on `qid` handed out by this connection that the store still counts in the depth.
std::int64_t PendingGets(const Connection& conn, std::int64_t qid);

}  // namespace qmlite
