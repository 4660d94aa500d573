// MQI get loop with a growing buffer and a commit per message.
#include "queue_getter.h"

#include <cmqc.h>

#include <vector>

#include "mqi_handles.h"
#include "platform/home.h"

namespace qmlite {

long GetAllMessages(const std::string& home, const std::string& qmname, const std::string& queue,
                    int wait_seconds, const std::optional<Credentials>& credentials,
                    std::ostream& out) {
  MqiConnection connection(qmname, credentials, ErrorLogDirectory(home, qmname));
  OpenQueue input(connection, queue, MQOO_INPUT_AS_Q_DEF | MQOO_FAIL_IF_QUIESCING);
  // The buffer starts at 64 KiB and is kept across messages, so it only ever grows to fit the
  // largest message seen so far.
  std::vector<char> buffer(std::size_t{64} * 1024);
  long count = 0;
  while (true) {
    // A fresh descriptor for each get. MQGET fills MsgId and CorrelId, and the default match
    // options would otherwise make the next get look only for that same message.
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options =
        MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | (wait_seconds > 0 ? MQGMO_WAIT : MQGMO_NO_WAIT);
    // The interval is in milliseconds, so a `wait_seconds` of 5 waits 5000 ms for a message before
    // MQRC_NO_MSG_AVAILABLE ends the loop.
    gmo.WaitInterval = wait_seconds > 0 ? wait_seconds * 1000 : 0;
    MQLONG length = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQGET(connection.handle(), input.handle(), &md, &gmo, static_cast<MQLONG>(buffer.size()),
          buffer.data(), &length, &cc, &rc);
    // An empty queue, or one where nothing arrives within the wait, is the normal end, and the
    // count so far is returned.
    if (rc == MQRC_NO_MSG_AVAILABLE) break;
    if (rc == MQRC_TRUNCATED_MSG_FAILED) {
      // The message stays on the queue; take it again with room for all of it.
      if (length <= static_cast<MQLONG>(buffer.size())) {
        throw MqiError("MQGET from queue '" + queue + "' reported a truncated message of " +
                       std::to_string(length) + " bytes that fits its buffer");
      }
      // For example, a 100000-byte message first fails against 65536 bytes, and the next pass gets
      // it into exactly 100000.
      buffer.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (cc != MQCC_OK) {
      throw MqiError("MQGET from queue '" + queue + "' failed: " + connection.Reason(rc));
    }
    out.write(buffer.data(), length);
    out.put('\n');
    out.flush();
    if (!out) {
      // The get is still uncommitted, so backing out puts the message back.
      MQBACK(connection.handle(), &cc, &rc);
      throw MqiError("cannot write the message from queue '" + queue +
                     "'; it was backed out onto the queue");
    }
    // Committing per message means a later failure never takes back messages already written.
    MQCMIT(connection.handle(), &cc, &rc);
    if (cc != MQCC_OK) {
      throw MqiError("MQCMIT after a get from queue '" + queue +
                     "' failed: " + connection.Reason(rc));
    }
    ++count;
  }
  return count;
}

}  // namespace qmlite
