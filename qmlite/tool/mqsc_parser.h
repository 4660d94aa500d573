// Reads qmlite's subset of MQSC as runmqsc does: joins continued input lines into
// commands, and parses one command into its verb, object type, object name,
// KEYWORD(value) attributes and WHERE filter. Verbs and object types are taken whole or
// by IBM's synonyms (DEF, ALT, DIS, QL, QM, Q, QS, PRO or PROC). Unquoted words and values
// are folded to upper case; '...' keeps case, '' is a quote.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/attributes.h"

namespace qmlite {

// A command that runmqsc would call a syntax error: words it does not know, values of
// the wrong kind, range or length, a missing name. `at` is the length of the command's
// text up to and including the part in error, where runmqsc's "segment" ends.
class MqscError : public std::runtime_error {
 public:
  MqscError(const std::string& what, std::size_t at) : std::runtime_error(what), at_(at) {}
  std::size_t at() const { return at_; }

 private:
  std::size_t at_;
};

// The syntax error of a command whose first word is no MQSC verb qmlite knows.
class MqscUnknownCommand : public MqscError {
 public:
  using MqscError::MqscError;
};

enum class MqscVerb { kDefine, kAlter, kDelete, kClear, kDisplay, kPing, kEnd };
// kQueue is DISPLAY QUEUE, which shows queues of every type; kNone is END's.
enum class MqscObject { kNone, kQlocal, kQmodel, kQueue, kProcess, kQmgr, kQstatus, kQmstatus };

struct MqscAttribute {
  std::string keyword;               // upper case
  std::optional<std::string> value;  // absent for a bare word such as TRIGGER
  std::size_t end = 0;               // where the word (and its value) ends in the text
  bool operator==(const MqscAttribute& other) const {
    return keyword == other.keyword && value == other.value;
  }
};

enum class MqscOperator { kLt, kGt, kEq, kNe, kLe, kGe, kLk, kNl };

// WHERE(keyword operator value).
struct MqscFilter {
  std::string keyword;  // upper case
  MqscOperator op = MqscOperator::kEq;
  std::string value;  // folded to upper case unless quoted
  std::size_t end = 0;
};

struct MqscCommand {
  MqscVerb verb = MqscVerb::kDisplay;
  MqscObject object = MqscObject::kNone;
  std::string name;                       // empty for QMGR, QMSTATUS and END
  std::vector<MqscAttribute> attributes;  // in input order, each keyword once; no WHERE
  std::optional<MqscFilter> where;
  std::size_t length = 0;  // of the command's text
};

// The longest object name (queues, processes, queue managers).
inline constexpr std::size_t kMaxObjectNameLength = 48;

// Parses one complete command (continuations already joined). A trailing ';' is allowed.
// DISPLAY accepts a generic name ("*" or a prefix followed by "*"); other verbs need a
// full name. Throws MqscError naming what is wrong.
MqscCommand ParseMqscCommand(const std::string& text);

// Names of verbs and objects as messages print them ("DEFINE", "QLOCAL"), and the verbs
// qmlite knows, for runmqsc's list of valid commands.
const char* VerbName(MqscVerb verb);
const char* ObjectName(MqscObject object);
std::vector<std::string> VerbNames();

// Whether a generic name such as "APP.*" (or a full name) takes in `name`.
bool MatchesName(const std::string& pattern, const std::string& name);
bool IsGenericName(const std::string& name);

// Joins input lines into commands: lines whose first non-blank is '*' are comments, blank
// lines are skipped, a line ending in '+' continues with the first non-blank of the next
// line and one ending in '-' with its first column.
class MqscLineJoiner {
 public:
  struct Statement {
    std::string text;
    int first_line = 0;  // 1-based number of the line the command starts on
  };

  // Takes the next line (its line end removed; a trailing '\r' is ignored). Returns the
  // command that this line completes, if any.
  std::optional<Statement> AddLine(const std::string& line);
  // At the end of input: a command still waiting for its continuation, if any.
  std::optional<Statement> Unfinished() const;
  // Whether the last line taken left a command waiting for its continuation.
  bool continuing() const { return continuing_; }

 private:
  std::string pending_;
  bool continuing_ = false;
  bool skip_leading_blanks_ = false;
  int line_number_ = 0;
  int first_line_ = 0;
};

}  // namespace qmlite
