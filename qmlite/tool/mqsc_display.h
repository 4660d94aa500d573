// What DISPLAY shows of an object, as runmqsc shows it: NAME(value) tokens (empty values
// as "( )", switches such as TRIGGER/NOTRIGGER as bare words), the name and TYPE first
// and the other attributes in alphabetical order, laid out three blanks in, two to a line
// in columns 40 characters wide; and the WHERE filter's test of those values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "mqsc_attributes.h"

namespace qmlite {

// One attribute as DISPLAY shows it and WHERE tests it.
struct DisplayToken {
  enum class Kind {
    kNumber,  // KEYWORD(n): WHERE compares numbers
    kText,    // KEYWORD(text): WHERE compares strings, LK and NL with a trailing *
    kWord,    // KEYWORD(WORD), one of a set: WHERE takes EQ and NE
    kSwitch,  // a bare word: not for WHERE
  };
  std::string keyword;                   // what DISPLAY selects it by
  std::vector<std::string> other_words;  // a switch's other words, which select it too
  std::string text;                      // what DISPLAY prints
  Kind kind = Kind::kText;
  std::int64_t number = 0;  // kNumber's value
  std::string value;        // kText's and kWord's value
};

// An object as DISPLAY shows it: the tokens always shown first (its name, TYPE), then the
// rest, which a DISPLAY selects.
struct DisplayObject {
  std::vector<DisplayToken> head;
  std::vector<DisplayToken> body;
};

// CURDEPTH, IPPROCS and OPPROCS come from `status`.
DisplayObject QueueDisplay(const std::string& name, const QueueAttributes& attrs,
                           const QueueStatusInfo& status);
// A model queue: its attributes (DEFTYPE among them), no status.
DisplayObject ModelDisplay(const std::string& name, const QueueAttributes& attrs);
DisplayObject ProcessDisplay(const std::string& name, const ProcessAttributes& attrs);
DisplayObject QueueManagerDisplay(const std::string& name, const QueueManagerAttributes& attrs);
// DISPLAY QSTATUS TYPE(QUEUE): CURDEPTH, IPPROCS, OPPROCS and UNCOM (NO, or the number
// of uncommitted puts and gets).
DisplayObject QueueStatusDisplay(const std::string& name, const QueueStatusInfo& status);
// DISPLAY QSTATUS TYPE(HANDLE): one handle.
DisplayObject HandleDisplay(const std::string& name, const HandleStatus& handle);
// DISPLAY QMSTATUS: STATUS(RUNNING), or QUIESCING once `qmlite stop` has ended it, and
// CONNS.
DisplayObject QueueManagerStatusDisplay(const std::string& name, bool stopped, int connections);

// The texts of the tokens `selection` picks: the head, then with ALL every other token,
// else those named (in alphabetical order of what is printed). Throws MqscError for a
// keyword the object does not have.
std::vector<std::string> SelectedTexts(const DisplayObject& object,
                                       const DisplaySelection& selection);

// Throws MqscError when `filter` cannot test objects like `sample`: a keyword they do not
// have, an operator that does not fit its kind of value, a value of the wrong kind.
void CheckFilter(const DisplayObject& sample, const MqscFilter& filter);
// Whether `object` passes `filter` (one CheckFilter accepted).
bool Matches(const DisplayObject& object, const MqscFilter& filter);

// The texts laid out as runmqsc lays them out, a line each ending in '\n'.
std::string Columns(const std::vector<std::string>& texts);

}  // namespace qmlite
