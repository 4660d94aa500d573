// Reads qmlite's subset of MQSC: joins continued input lines into commands and parses
// one command into its verb, object type, object name and KEYWORD(value) attributes.
// Unquoted words and values are folded to upper case; '...' keeps case, '' is a quote.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/attributes.h"

namespace qmlite {

// A command that cannot be read or carried out; the text is ready for the user.
class MqscError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class MqscVerb { kDefine, kAlter, kDelete, kClear, kDisplay };
enum class MqscObject { kQlocal, kProcess, kQmgr, kQstatus };

struct MqscAttribute {
  std::string keyword;               // upper case
  std::optional<std::string> value;  // absent for a bare word such as TRIGGER
  bool operator==(const MqscAttribute& other) const {
    return keyword == other.keyword && value == other.value;
  }
};

struct MqscCommand {
  MqscVerb verb = MqscVerb::kDisplay;
  MqscObject object = MqscObject::kQlocal;
  std::string name;                       // empty for QMGR
  std::vector<MqscAttribute> attributes;  // in input order, each keyword once
};

// The longest object name (queues, processes, queue managers).
inline constexpr std::size_t kMaxObjectNameLength = 48;

// Parses one complete command (continuations already joined). A trailing ';' is allowed.
// DISPLAY accepts a generic name ("*" or a prefix followed by "*"); other verbs need a
// full name. QMGR takes no name and only ALTER and DISPLAY; QSTATUS only DISPLAY.
// Throws MqscError naming what is wrong.
MqscCommand ParseMqscCommand(const std::string& text);

// Names of verbs and objects as DISPLAY and messages print them ("DEFINE", "QLOCAL").
const char* VerbName(MqscVerb verb);
const char* ObjectName(MqscObject object);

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

 private:
  std::string pending_;
  bool continuing_ = false;
  bool skip_leading_blanks_ = false;
  int line_number_ = 0;
  int first_line_ = 0;
};

}  // namespace qmlite
