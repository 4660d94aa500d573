// IBM MQ's message lines that runmqsc writes for the commands qmlite knows, with IBM's
// numbers and texts, so that scripts that look for them find them: what was done, what
// DISPLAY shows, why a command was refused, and the closing summary.
#pragma once

#include <cmqc.h>

#include <string>

namespace qmlite::amq {

inline constexpr const char* kQueueManagerChanged = "AMQ8005I: IBM MQ queue manager changed.";
inline constexpr const char* kQueueCreated = "AMQ8006I: IBM MQ queue created.";
inline constexpr const char* kQueueDeleted = "AMQ8007I: IBM MQ queue deleted.";
inline constexpr const char* kQueueChanged = "AMQ8008I: IBM MQ queue changed.";
inline constexpr const char* kProcessCreated = "AMQ8010I: IBM MQ process created.";
inline constexpr const char* kProcessDeleted = "AMQ8011I: IBM MQ process deleted.";
inline constexpr const char* kProcessChanged = "AMQ8012I: IBM MQ process changed.";
inline constexpr const char* kQueueCleared = "AMQ8022I: IBM MQ queue cleared.";
inline constexpr const char* kQueueManagerNotFound =
    "AMQ8118E: IBM MQ queue manager does not exist.";
inline constexpr const char* kQueueNotEmpty = "AMQ8143E: IBM MQ queue not empty.";
inline constexpr const char* kObjectInUse = "AMQ8148E: IBM MQ object in use.";
inline constexpr const char* kObjectExists = "AMQ8150E: IBM MQ object already exists.";
inline constexpr const char* kSyntaxError =
    "AMQ8405I: Syntax error detected at or near end of command segment below:-";
inline constexpr const char* kProcessDetails = "AMQ8407I: Display Process details.";
inline constexpr const char* kQueueManagerDetails = "AMQ8408I: Display Queue Manager details.";
inline constexpr const char* kQueueDetails = "AMQ8409I: Display Queue details.";
inline constexpr const char* kPingComplete = "AMQ8415I: Ping Queue Manager command complete.";
inline constexpr const char* kValidCommands = "AMQ8426I: Valid MQSC commands are:";
inline constexpr const char* kQueueStatusDetails = "AMQ8450I: Display queue status details.";
inline constexpr const char* kQueueManagerStatusDetails =
    "AMQ8705I: Display Queue Manager Status Details.";

// "AMQ8147E: IBM MQ object NAME not found."
std::string ObjectNotFound(const std::string& name);
// "AMQ8101S: IBM MQ error (R) has occurred.", the reason in hexadecimal as IBM prints it.
std::string ErrorOccurred(MQLONG reason);
// "Starting MQSC for queue manager QM1."
std::string Starting(const std::string& qmname);

// The closing summary's three lines: commands read, syntax errors, commands that could
// not be processed; each ends in '\n'.
std::string Summary(int read, int syntax_errors, int failed);

}  // namespace qmlite::amq
