// qmlite's administration interface: queue managers, queue and process definitions, the
// queue manager's own attributes, queue status and raw message access, for the `qmlite`
// tool and for tests. Applications use the MQI (cmqc.h); this interface is qmlite's own
// and is never used by src/.
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/attributes.h"
#include "base/errors.h"
#include "platform/home.h"

namespace qmlite {

struct QueueManagerInfo {
  std::string name;
  bool is_default = false;
  bool stopped = false;
};

// The initiation queue a new queue manager has, as IBM MQ's crtmqm defines it.
inline constexpr const char* kDefaultInitiationQueue = "SYSTEM.DEFAULT.INITIATION.QUEUE";

// Creates queue manager `name` in `home`, with kDefaultInitiationQueue. With `user`,
// connections must present that user id and `password` (stored as a salted hash).
// `make_default` marks it the default.
void CreateQueueManager(const std::string& home, const std::string& name, bool make_default,
                        const std::optional<std::string>& user,
                        const std::optional<std::string>& password);
// Refused while a program is connected.
void DeleteQueueManager(const std::string& home, const std::string& name);
std::vector<QueueManagerInfo> ListQueueManagers(const std::string& home);

// A committed message as a get would see it: its descriptor (version 2, with the
// Expiry left to it) and its body.
struct StoredMessage {
  MQMD md;
  std::string body;
};

// DISPLAY QSTATUS TYPE(QUEUE): CURDEPTH, IPPROCS, OPPROCS, and the number of puts and
// gets of open units of work (UNCOM).
struct QueueStatusInfo {
  std::int64_t curdepth = 0;
  std::int64_t ipprocs = 0;
  std::int64_t opprocs = 0;
  std::int64_t uncommitted = 0;
};

// DISPLAY QSTATUS TYPE(HANDLE): one handle open on a queue and its connection.
struct HandleStatus {
  enum class Input { kNo, kShared, kExclusive };
  std::int32_t pid = 0;
  std::string appltag;  // the name of the program that opened it; "" when unknown
  Input input = Input::kNo;
  bool output = false;
  bool browse = false;
  bool inquire = false;
  bool set = false;
  bool unit_of_work = false;  // the connection has got or put in an open unit of work
};

class QueueManager;

// An administration session on one queue manager. Names are taken as given (the MQSC
// layer folds unquoted names to upper case before calling). Refusals and store failures
// throw AdminError, whose text names the object and the cause.
class Admin {
 public:
  Admin(const std::string& home, const std::string& qmname);
  ~Admin();
  Admin(const Admin&) = delete;
  Admin& operator=(const Admin&) = delete;
  const std::string& Name() const;

  std::optional<QueueAttributes> FindQueue(const std::string& name);
  std::vector<std::string> QueueNames();  // sorted
  // Refuses an existing queue unless `replace` (which keeps its messages), a model queue
  // of that name, and a DEFTYPE other than PREDEFINED.
  void DefineQueue(const std::string& name, const QueueAttributes& attrs, bool replace);
  // Changes queue `name` (which must exist) by `edit`, run on its stored definition inside
  // the queue manager's one attribute-change transaction, as MQSET's change is: nothing a
  // program changes meanwhile is undone. `edit` may throw to leave the queue as it was.
  void AlterQueue(const std::string& name, const std::function<void(QueueAttributes&)>& edit);
  // Both refuse, as IBM MQ does, a queue that a program has open (MQRC_OBJECT_IN_USE) or
  // that has uncommitted messages (MQRC_Q_NOT_EMPTY). Deleting refuses a queue that holds
  // messages unless `purge`, which takes them with it; clearing removes them.
  void DeleteQueue(const std::string& name, bool purge);
  void ClearQueue(const std::string& name);
  std::int64_t CurrentDepth(const std::string& name);  // CURDEPTH
  QueueStatusInfo QueueStatus(const std::string& name);
  std::vector<HandleStatus> QueueHandles(const std::string& name);

  // Model queues (DEFINE QMODEL): local queues and model queues share one name space.
  // DEFTYPE is TEMPDYN or PERMDYN; AlterModel runs `edit` on the stored definition.
  std::optional<QueueAttributes> FindModel(const std::string& name);
  std::vector<std::string> ModelNames();  // sorted
  void DefineModel(const std::string& name, const QueueAttributes& attrs, bool replace);
  void AlterModel(const std::string& name, const std::function<void(QueueAttributes&)>& edit);
  // The dynamic queues made from it stay.
  void DeleteModel(const std::string& name);

  std::optional<ProcessAttributes> FindProcess(const std::string& name);
  std::vector<std::string> ProcessNames();  // sorted
  void DefineProcess(const std::string& name, const ProcessAttributes& attrs, bool replace);
  // As AlterQueue: `edit` runs on the stored definition inside the transaction that writes it.
  void AlterProcess(const std::string& name, const std::function<void(ProcessAttributes&)>& edit);
  void DeleteProcess(const std::string& name);  // must exist

  QueueManagerAttributes QueueManagerDefinition();
  void AlterQueueManager(const std::function<void(QueueManagerAttributes&)>& edit);

  // The messages a browse of `queue` would return, in delivery order, left in place;
  // expired ones are discarded on the way, as a browse does.
  std::vector<StoredMessage> Browse(const std::string& queue);
  // Puts and commits one message as MQPUT would (message id, put date and time, context
  // filled in; Format, CodedCharSetId, Priority and Expiry taken from `md`), then stores
  // `backout_count`.
  void PutMessage(const std::string& queue, const MQMD& md, const std::string& body,
                  std::int32_t backout_count);

  // `qmlite stop`, as `endmqm -c`: FAIL_IF_QUIESCING calls of running programs fail from
  // now on and new connections are refused, until Start(). Returns the number of
  // programs still connected.
  int Stop();
  void Start();
  bool Stopped();
  // The programs connected now.
  int Connections();
  // Writes a consistent copy of the queue manager's store to `file` (which must not
  // exist) while programs go on using it.
  void Backup(const std::string& file);
  // The error log where the causes of failures are written.
  std::string ErrorLog() const;

 private:
  std::unique_ptr<QueueManager> qm_;
};

}  // namespace qmlite
