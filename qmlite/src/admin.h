// qmlite's administration interface: queue managers, queue and process definitions and
// raw message access, for the `qmlite` tool and for tests. Applications use the MQI
// (cmqc.h); this interface is qmlite's own and is never used by src/.
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmlite {

// Every refusal of this interface: the message is ready to show to a user
// (for example "queue manager 'QM1' does not exist").
class AdminError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The qmlite home: `override_dir` when not empty, else $QMLITE_HOME, else $HOME/.qmlite.
// Created with mode 0700 when missing.
std::string ResolveHome(const std::string& override_dir);

struct QueueManagerInfo {
  std::string name;
  bool is_default = false;
};

// Creates queue manager `name` in `home`. With `user`, connections must present that
// user id and `password` (stored as a salted hash). `make_default` marks it the default.
void CreateQueueManager(const std::string& home, const std::string& name, bool make_default,
                        const std::optional<std::string>& user,
                        const std::optional<std::string>& password);
void DeleteQueueManager(const std::string& home, const std::string& name);
std::vector<QueueManagerInfo> ListQueueManagers(const std::string& home);

// A local queue's attributes, with MQSC's defaults.
struct QueueAttributes {
  std::string descr;
  std::string boqname;
  std::int32_t bothresh = 0;
  bool trigger = false;             // TriggerControl: TRIGGER / NOTRIGGER
  std::int32_t trigtype = MQTT_FIRST;
  std::int32_t trigdpth = 1;
  std::string trigdata;
  std::string initq;
  std::string process;
  bool get_enabled = true;          // GET(ENABLED|DISABLED)
  bool put_enabled = true;          // PUT(ENABLED|DISABLED)
  std::int32_t maxdepth = 5000;
  std::int32_t maxmsgl = 4194304;
};

struct ProcessAttributes {
  std::string descr;
  std::string applicid;
  std::string userdata;
  std::string envrdata;
  std::int32_t appltype = MQAT_DEFAULT;
};

// A committed message as stored: its full descriptor (version 2) and its body.
struct StoredMessage {
  MQMD md;
  std::string body;
};

// An administration session on one queue manager. Names are taken as given (the MQSC
// layer folds unquoted names to upper case before calling).
class Admin {
 public:
  Admin(const std::string& home, const std::string& qmname);
  ~Admin();
  Admin(const Admin&) = delete;
  Admin& operator=(const Admin&) = delete;

  std::optional<QueueAttributes> FindQueue(const std::string& name);
  std::vector<std::string> QueueNames();  // sorted
  // Refuses an existing queue unless `replace` (which keeps its messages).
  void DefineQueue(const std::string& name, const QueueAttributes& attrs, bool replace);
  void AlterQueue(const std::string& name, const QueueAttributes& attrs);  // must exist
  void DeleteQueue(const std::string& name);  // must exist; its messages go with it
  void ClearQueue(const std::string& name);   // removes committed messages
  std::int64_t CurrentDepth(const std::string& name);  // committed messages

  std::optional<ProcessAttributes> FindProcess(const std::string& name);
  void DefineProcess(const std::string& name, const ProcessAttributes& attrs, bool replace);
  void AlterProcess(const std::string& name, const ProcessAttributes& attrs);

  // Committed messages of `queue` in queue order, left in place.
  std::vector<StoredMessage> Browse(const std::string& queue);
  // Puts and commits one message as MQPUT would (message id, put date and time, context
  // filled in; Format and CodedCharSetId taken from `md`), then stores `backout_count`.
  void PutMessage(const std::string& queue, const MQMD& md, const std::string& body,
                  std::int32_t backout_count);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qmlite
