// The definitions of a queue manager's objects in the store: local queues (dynamic ones
// among them), model queues, processes and the queue manager's own attributes, each read
// and written by its attribute table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/attributes.h"
#include "store/store.h"

namespace qmlite {

struct QueueRow {
  std::int64_t id = 0;
  std::string name;
  QueueAttributes attrs;
  std::int64_t depth = 0;  // committed messages plus uncommitted puts, as stored
  std::string owner;       // a temporary dynamic queue's creating connection (lock id)
};

std::optional<QueueRow> LoadQueue(Database& db, const std::string& name);
// Only whether queue `qid` exists and inhibits gets: a get's cheap first read.
std::optional<bool> GetInhibited(Database& db, std::int64_t qid);
std::optional<QueueRow> LoadQueue(Database& db, std::int64_t id);
std::vector<std::string> QueueNames(Database& db);  // sorted
// Queue ids are never used twice: a handle still open on a deleted temporary dynamic
// queue must never reach a queue defined after it.
void InsertQueue(Database& db, const std::string& name, const QueueAttributes& attrs,
                 const std::string& owner = "");
void UpdateQueue(Database& db, std::int64_t id, const QueueAttributes& attrs);
void DeleteQueueRow(Database& db, std::int64_t id);  // and its messages and trigger state
// The temporary dynamic queues of connection `owner`, and every owner that has some.
std::vector<std::int64_t> QueuesOwnedBy(Database& db, const std::string& owner);
std::vector<std::string> QueueOwners(Database& db);

// Model queues: definitions that MQOPEN makes dynamic local queues from.
std::optional<QueueAttributes> LoadModel(Database& db, const std::string& name);
std::vector<std::string> ModelNames(Database& db);  // sorted
void SaveModel(Database& db, const std::string& name, const QueueAttributes& attrs);
bool DeleteModel(Database& db, const std::string& name);  // true when it was there
// Delivery order of a message queued at `priority` on a queue with these attributes: on
// a FIFO queue every message sorts as if it had the queue's default priority of the
// moment it arrived.
std::int64_t RankFor(const QueueAttributes& queue, MQLONG priority);

std::optional<ProcessAttributes> LoadProcess(Database& db, const std::string& name);
std::vector<std::string> ProcessNames(Database& db);  // sorted
void SaveProcess(Database& db, const std::string& name, const ProcessAttributes& attrs);
void DeleteProcessRow(Database& db, const std::string& name);

QueueManagerAttributes LoadQueueManager(Database& db);
void SaveQueueManager(Database& db, const QueueManagerAttributes& attrs);

}  // namespace qmlite
