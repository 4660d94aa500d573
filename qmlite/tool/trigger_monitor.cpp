// The trigger monitor's loop: a waiting get outside syncpoint, a start per message.
#include "trigger_monitor.h"

#include <cmqc.h>

#include <cstring>
#include <vector>

#include "base/fields.h"
#include "platform/error_log.h"
#include "platform/home.h"
#include "queue/dead_letter.h"
#include "stop_signals.h"
#include "trigger_launch.h"
#include "trigger_message.h"

namespace qmlite {
namespace {

// How long one get waits: the longest a stop request waits for the monitor to notice.
constexpr MQLONG kGetWaitMs = 250;

// The application type this monitor starts, as IBM MQ's runmqtrm: the platform's own,
// which is also what APPLTYPE(DEF) stands for there (MQAT_DEFAULT).
#ifdef _WIN32
constexpr MQLONG kStartedApplType = MQAT_WINDOWS_NT;
// The APPLTYPE name that a rejected message's text gives, beside the number it carried.
constexpr const char* kStartedApplTypeName = "WINDOWSNT";
#else
constexpr MQLONG kStartedApplType = MQAT_UNIX;
constexpr const char* kStartedApplTypeName = "UNIX";
#endif
// The build fails if the platform's type is not MQAT_DEFAULT, so processes defined with
// APPLTYPE(DEF) are the ones this monitor starts.
static_assert(kStartedApplType == MQAT_DEFAULT);

// Why a message on the initiation queue is no trigger message this monitor can use, as
// a feedback code for the dead-letter header and a text; 0 when it is usable.
struct Unusable {
  // Handle takes a nonzero feedback as the sign that the message must be rejected and nothing
  // started.
  MQLONG feedback = 0;
  std::string why;
};

// The tests run in order, and the first that fails decides. The format is checked first, then the
// length, so the copy of an MQTM never reads past the body. For example, a 100-byte body in format
// MQTRIG gives "it is shorter than an MQTM".
Unusable Check(const MQMD& md, const std::vector<char>& body) {
  if (std::memcmp(md.Format, MQFMT_TRIGGER, MQ_FORMAT_LENGTH) != 0) {
    return {kFeedbackTriggerMessageError, "its format is not MQTRIG"};
  }
  if (body.size() < sizeof(MQTM)) {
    return {kFeedbackTriggerMessageError, "it is shorter than an MQTM"};
  }
  MQTM tm;
  // Copied into a local MQTM so its fields are read with proper alignment, not through the
  // vector's bytes.
  std::memcpy(&tm, body.data(), sizeof tm);
  if (std::memcmp(tm.StrucId, MQTM_STRUC_ID, 4) != 0 || tm.Version != MQTM_VERSION_1) {
    return {kFeedbackTriggerMessageError, "it is not an MQTM of version 1"};
  }
  if (tm.ApplType != kStartedApplType) {
    return {kFeedbackApplTypeError,
            "its APPLTYPE " + std::to_string(tm.ApplType) + " is not " + kStartedApplTypeName};
  }
  // An ApplId that is empty or only blanks and tabs leaves nothing to start, so the message is
  // rejected as one whose application cannot be started.
  if (FieldText(tm.ApplId, sizeof tm.ApplId).find_first_not_of(" \t") == std::string::npos) {
    return {kFeedbackApplCannotBeStarted, "its process has no APPLICID"};
  }
  return {};
}

// An MQTM carries no queue manager name, so the MQTMC2's name is the one this monitor connected
// to.
TriggerMessageFields FieldsOf(const MQTM& tm, const std::string& qmname) {
  TriggerMessageFields fields;
  fields.qname = FieldText(tm.QName, sizeof tm.QName);
  fields.process_name = FieldText(tm.ProcessName, sizeof tm.ProcessName);
  fields.trigger_data = FieldText(tm.TriggerData, sizeof tm.TriggerData);
  fields.appl_type = tm.ApplType;
  fields.appl_id = FieldText(tm.ApplId, sizeof tm.ApplId);
  fields.env_data = FieldText(tm.EnvData, sizeof tm.EnvData);
  fields.user_data = FieldText(tm.UserData, sizeof tm.UserData);
  fields.qmgr_name = qmname;
  return fields;
}

class Monitor {
 public:
  Monitor(const std::string& home, const std::string& qmname, const std::string& initq,
          const std::optional<Credentials>& credentials, bool verbose, std::ostream& out,
          std::ostream& err)
      : qmname_(qmname),
        initq_name_(initq),
        verbose_(verbose),
        out_(out),
        err_(err),
        connection_(qmname, credentials, ErrorLogDirectory(home, qmname)),
        initq_(connection_, initq,
               MQOO_INPUT_AS_Q_DEF | MQOO_SAVE_ALL_CONTEXT | MQOO_FAIL_IF_QUIESCING) {}

  int Run() {
    out_ << "Trigger monitor started for initiation queue '" << initq_name_
         << "' of queue manager '" << qmname_ << "'." << std::endl;
    // Kept across messages and only ever enlarged, so a large message costs its resize once.
    std::vector<char> buffer(4096);
    // With gets that wait at most kGetWaitMs, a stop request is seen within about 250 ms while the
    // queue is idle.
    while (!StopRequested()) {
      MQMD md = {MQMD_DEFAULT};
      MQGMO gmo = {MQGMO_DEFAULT};
      // Outside syncpoint the message leaves the queue at the get, so a failed start cannot roll
      // it back; Reject is then the only way the message is kept.
      gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_WAIT | MQGMO_FAIL_IF_QUIESCING;
      gmo.WaitInterval = kGetWaitMs;
      MQLONG length = 0;
      MQLONG cc = MQCC_OK;
      MQLONG rc = MQRC_NONE;
      MQGET(connection_.handle(), initq_.handle(), &md, &gmo, static_cast<MQLONG>(buffer.size()),
            buffer.data(), &length, &cc, &rc);
      if (rc == MQRC_NO_MSG_AVAILABLE) continue;
      // Without MQGMO_ACCEPT_TRUNCATED_MSG the message stays on the queue, and length gives its
      // full size. For example, a 6000-byte message grows the buffer to 6000, and the next get
      // takes it whole.
      if (rc == MQRC_TRUNCATED_MSG_FAILED && length > static_cast<MQLONG>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(length));  // left on the queue: get it whole
        continue;
      }
      // A queue manager that is ending ends the monitor normally, with status 0, rather than with
      // an error.
      if (rc == MQRC_Q_MGR_QUIESCING || rc == MQRC_Q_MGR_STOPPING ||
          rc == MQRC_Q_MGR_NOT_AVAILABLE) {
        out_ << "Queue manager '" << qmname_ << "' is ending; the trigger monitor ends."
             << std::endl;
        return 0;
      }
      // Any other failed get ends the run by throwing; a warning goes on to Handle like a success.
      if (cc == MQCC_FAILED) {
        throw MqiError("MQGET from initiation queue '" + initq_name_ +
                       "' failed: " + connection_.Reason(rc));
      }
      // Only the length bytes received are passed, so Check judges the message's true size and not
      // the buffer's.
      Handle(md, std::vector<char>(buffer.begin(), buffer.begin() + length));
    }
    out_ << "Trigger monitor for initiation queue '" << initq_name_ << "' ended." << std::endl;
    return 0;
  }

 private:
  // Starts the program of one trigger message, or rejects the message, and writes its
  // one line.
  void Handle(const MQMD& md, const std::vector<char>& body) {
    const Unusable unusable = Check(md, body);
    if (unusable.feedback != 0) {
      Report(LocalTimeStamp() + " message on '" + initq_name_ + "': not started (" + unusable.why +
             "); " + Reject(md, body, unusable.feedback));
      return;
    }
    MQTM tm;
    std::memcpy(&tm, body.data(), sizeof tm);
    const TriggerMessageFields fields = FieldsOf(tm, qmname_);
    const std::string head =
        LocalTimeStamp() + " queue '" + fields.qname + "' process '" + fields.process_name + "'";
    TriggerCommand command;
    std::optional<StartedProcess> process;
    try {
      // A field too long for the MQTMC2 makes BuildTriggerMessage throw a runtime_error. The same
      // catch handles it as a failed launch, so the message goes to the dead-letter queue.
      command = BuildTriggerCommand(fields.appl_id, fields.env_data, BuildTriggerMessage(fields));
      process.emplace(StartTriggerCommand(command));
    } catch (const std::runtime_error& e) {
      Report(head + ": not started (" + e.what() + "); " +
             Reject(md, body, kFeedbackApplCannotBeStarted));
      return;
    }
    // Messages are handled one at a time: the next get comes only after this program exits, or
    // after a stop request.
    const std::optional<int> status = WaitForExit(*process, &StopRequested);
    std::string line = head + ": " + (verbose_ ? command.shown : command.program);
    if (!status) {
      line += " -> still running when the monitor was stopped";
    } else {
      line += " -> exit status " + std::to_string(*status);
      // Here the program has already run, yet its message is still sent to the dead-letter queue
      // when the shell reports that it could not run the command.
      if (CouldNotRun(*status)) {
        line += "; the shell could not run the command; " +
                Reject(md, body, kFeedbackApplCannotBeStarted);
      }
    }
    Report(line);
  }

  void Report(const std::string& line) {
    out_ << line << std::endl;
    // This test matches the "dropped: " text that Reject returns after the "; " its callers put in
    // front. If either text changes, dropped messages no longer reach standard error.
    if (line.find("; dropped: ") != std::string::npos) err_ << "qmlite: " << line << std::endl;
  }

  // Puts the message on the dead-letter queue behind a header with `feedback`; returns
  // what became of it. It is dropped when there is no dead-letter queue or it refuses.
  std::string Reject(const MQMD& md, const std::vector<char>& body, MQLONG feedback) {
    // DEADQ is read again on each reject, so a change to it takes effect without a restart.
    const std::string deadq = DeadLetterQueue();
    if (deadq.empty()) return "dropped: the queue manager has no DEADQ";
    std::string data = DeadLetterHeader(feedback, initq_name_, qmname_, md);
    data.append(body.begin(), body.end());
    MQOD od = {MQOD_DEFAULT};
    SetField(od.ObjectName, sizeof od.ObjectName, deadq);
    MQMD dead = DeadLetterDescriptor(md);
    MQPMO pmo = {MQPMO_DEFAULT};
    // PASS_ALL_CONTEXT takes its context from the initiation queue handle, which was opened with
    // MQOO_SAVE_ALL_CONTEXT. The dead-letter copy therefore keeps the context of the original
    // message.
    pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_PASS_ALL_CONTEXT | MQPMO_FAIL_IF_QUIESCING;
    pmo.Context = initq_.handle();
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQPUT1(connection_.handle(), &od, &dead, &pmo, static_cast<MQLONG>(data.size()), data.data(),
           &cc, &rc);
    if (cc == MQCC_FAILED) {
      return "dropped: the put to dead-letter queue '" + deadq + "' failed with " +
             connection_.Reason(rc);
    }
    return "put on dead-letter queue '" + deadq + "'";
  }

  // The queue manager's DEADQ as it is now; "" when none is set or it cannot be read.
  std::string DeadLetterQueue() {
    MQOD od = {MQOD_DEFAULT};
    // The default descriptor's blank ObjectName names the queue manager that the connection is to.
    od.ObjectType = MQOT_Q_MGR;
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQOPEN(connection_.handle(), &od, MQOO_INQUIRE, &hobj, &cc, &rc);
    if (cc == MQCC_FAILED) return "";
    MQLONG selector = MQCA_DEAD_LETTER_Q_NAME;
    MQCHAR48 name;
    MQINQ(connection_.handle(), hobj, 1, &selector, 0, nullptr, sizeof name, name, &cc, &rc);
    MQLONG close_cc = MQCC_OK;
    MQLONG close_rc = MQRC_NONE;
    // The close runs whatever the inquiry returned; only the MQINQ's completion code decides the
    // result.
    MQCLOSE(connection_.handle(), &hobj, MQCO_NONE, &close_cc, &close_rc);
    return cc == MQCC_FAILED ? std::string() : FieldText(name, sizeof name);
  }

  std::string qmname_;
  std::string initq_name_;
  bool verbose_;
  std::ostream& out_;
  std::ostream& err_;
  // Declared before initq_ so it is connected before the queue is opened on it, and destroyed
  // after the queue is closed.
  MqiConnection connection_;
  OpenQueue initq_;
};

}  // namespace

int RunTriggerMonitor(const std::string& home, const std::string& qmname, const std::string& initq,
                      const std::optional<Credentials>& credentials, bool verbose,
                      std::ostream& out, std::ostream& err) {
  // The handlers are in place before the connection is made, so a stop request from then on is
  // seen by Run's loop and by WaitForExit.
  CatchStopSignals();
  Monitor monitor(home, qmname, initq, credentials, verbose, out, err);
  return monitor.Run();
}

}  // namespace qmlite
