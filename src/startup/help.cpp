// Help layout. Implementation notes: the rules are argparse's HelpFormatter with its
// default settings (indent 2, help column at most 24, fill width at least 11), so the
// text looks the same as the original program's at any width.
#include "startup/help.h"

#include <algorithm>
#include <vector>

#include "startup/options.h"

namespace vantrel {
namespace {

constexpr char kUsagePrefix[] = "usage: ";
constexpr char kDescription[] =
    "Get messages from an IBM MQ Queue, and post to an HTTP Listener. This application can "
    "also be run as a triggered application in which case you put the parameters shown in the "
    "PROCESS object USERDATA field and/or the triggered QLOCAL object TRIGDATA field.";
constexpr char kOptionsHeading[] = "optional arguments:";
constexpr int kIndent = 2;
// Caps the column where help texts begin; FormatHelp lowers it further when the width is narrow.
constexpr int kMaxHelpPosition = 24;
// Floor for the width of any filled text, so a tiny or negative width still gives lines of at
// least 11 columns.
constexpr int kMinTextWidth = 11;

// Splits on the blank and on tab through carriage return (tab, line feed, vertical tab, form feed,
// CR). Runs of separators give no empty words, so a text of separators alone gives no words.
std::vector<std::string> SplitOnSpace(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Greedy fill to `width` columns, breaking a word only when it is wider than a line.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> words = SplitOnSpace(text);
  // A width of zero or less is treated as 1, so each line takes at least one character and the
  // outer loop ends.
  const std::size_t limit = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < words.size()) {
    std::string line;
    while (i < words.size()) {
      std::size_t needed = line.empty() ? words[i].size() : line.size() + 1 + words[i].size();
      if (needed > limit) break;
      line += (line.empty() ? "" : " ") + words[i];
      ++i;
    }
    // A word too long for any line is cut: its head fills the rest of the current line, and the
    // remainder stays in words[i] for the next line. For example, Wrap("abcdefghij xy", 4) gives
    // "abcd", "efgh", "ij", "xy".
    if (i < words.size() && words[i].size() > limit) {
      std::size_t used = line.empty() ? 0 : line.size() + 1;
      if (used < limit) {
        std::size_t take = limit - used;
        line += (line.empty() ? "" : " ") + words[i].substr(0, take);
        words[i].erase(0, take);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::string UsagePart(const OptionSpec& entry) {
  std::string part = std::string("-") + entry.letter;
  if (entry.value_name != nullptr) part += std::string(" ") + entry.value_name;
  return "[" + part + "]";
}

std::string Invocation(const OptionSpec& entry) {
  if (entry.kind == OptionKind::kHelp) return "-h, --help";
  std::string text = std::string("-") + entry.letter;
  if (entry.value_name != nullptr) text += std::string(" ") + entry.value_name;
  return text;
}

std::string Fill(const std::string& text, int width) {
  std::string out;
  for (const std::string& line : Wrap(text, std::max(width, kMinTextWidth))) out += line + "\n";
  return out;
}

}  // namespace

std::string FormatUsage(const std::string& prog, int width) {
  std::vector<std::string> parts;
  for (const OptionSpec& entry : OptionTable()) parts.push_back(UsagePart(entry));
  const std::string prefix = kUsagePrefix;
  std::string usage = prog;
  for (const std::string& part : parts) usage += " " + part;
  // The one-line test counts the prefix too, so a usage exactly `width` columns long still stays
  // on one line.
  if (static_cast<int>(prefix.size() + usage.size()) <= width) return prefix + usage + "\n";

  // Broken between options; every line after the first starts under the first option.
  const std::string indent(prefix.size() + prog.size() + 1, ' ');
  std::string text = prefix + prog;
  int line_length = static_cast<int>(text.size());
  for (const std::string& part : parts) {
    int part_length = static_cast<int>(part.size());
    // An option wider than the whole width still gets a line of its own and is never cut.
    if (line_length + 1 + part_length > width) {
      text += "\n" + indent + part;
      line_length = static_cast<int>(indent.size() + part.size());
    } else {
      text += " " + part;
      line_length += 1 + part_length;
    }
  }
  return text + "\n";
}

std::string FormatHelp(const std::string& prog, int width) {
  const std::vector<OptionSpec>& table = OptionTable();
  std::size_t longest = 0;
  // With the table shown, the longest invocation is "-w GetWaitSecs", at 14 characters.
  for (const OptionSpec& entry : table) longest = std::max(longest, Invocation(entry).size());
  // At width 80 the cap is min(24, 60) = 24, so help_position is min(14 + 4, 24) = 18, help_width
  // is 62 and action_width is 14. At width 30 the cap drops to 10, so any invocation over 6
  // characters goes on its own line.
  const int max_help_position = std::min(kMaxHelpPosition, std::max(width - 20, kIndent * 2));
  const int help_position = std::min(static_cast<int>(longest) + kIndent + 2, max_help_position);
  const int help_width = std::max(width - help_position, kMinTextWidth);
  // This is never negative: both bounds that set help_position are at least 2 * kIndent.
  const std::size_t action_width = static_cast<std::size_t>(help_position - kIndent - 2);

  std::string text =
      FormatUsage(prog, width) + "\n" + Fill(kDescription, width) + "\n" + kOptionsHeading + "\n";
  for (const OptionSpec& entry : table) {
    std::string invocation = Invocation(entry);
    std::vector<std::string> lines = Wrap(entry.help, help_width);
    std::string head = std::string(kIndent, ' ') + invocation;
    // Pads so the help text starts exactly at help_position: 2 + 14 + 2 = 18 for "-w GetWaitSecs"
    // at width 80.
    if (invocation.size() <= action_width) {
      head += std::string(action_width - invocation.size() + 2, ' ');
    } else {
      // The invocation is too long for its column, so the help text starts on the next line at
      // help_position.
      head += "\n" + std::string(static_cast<std::size_t>(help_position), ' ');
    }
    text += head + lines.front() + "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
      text += std::string(static_cast<std::size_t>(help_position), ' ') + lines[i] + "\n";
    }
  }
  // The epilog is filled to the width like the description, after one empty line.
  return text + "\n" + Fill(kBuildDate, width);
}

}  // namespace vantrel
