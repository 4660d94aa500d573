// The option table and the parser. Implementation notes: the parser mirrors argparse's
// two passes. First every word is classified: an option ('O', with the option it names and
// any value attached to it), the '--' separator ('-'), or a plain word ('A'; every word
// after '--' is one). Then options and the one optional positional word are consumed left
// to right; a separate value must be an 'A' word. Words nobody takes are reported together
// at the end, after every other error.
#include "startup/options.h"

#include <limits>

#include "base/white_space.h"

namespace vantrel {

const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> table = {
      {'h', nullptr, OptionKind::kHelp, "show this help message and exit"},
      {'l', "LogFile", OptionKind::kText, "File to write logging information to",
       &RunOptions::logfile},
      {'m', "QMName", OptionKind::kText, "Queue Manager Name (not needed when triggered)",
       &RunOptions::qmname},
      {'q', "QName", OptionKind::kText, "Queue Name (not needed when triggered)",
       &RunOptions::queue},
      {'u', "LstrURL", OptionKind::kText, "URL of HTTP(S) Listener", &RunOptions::url},
      {'H', "HeaderFile", OptionKind::kText, "File of HTTP headers to send with every post",
       &RunOptions::headerfile},
      {'A', "CAFile", OptionKind::kText, "PEM file of the CAs that verify the HTTPS Listener",
       &RunOptions::cafile},
      {'b', nullptr, OptionKind::kFlag, "Use Elastic bulk format", nullptr, &RunOptions::bulk},
      {'B', nullptr, OptionKind::kFlag, "Post each batch as one bulk request (with -b)", nullptr,
       &RunOptions::bulkbatch},
      {'U', "UserId", OptionKind::kText, "UserId for connect to queue manager", &RunOptions::user},
      {'P', "Password", OptionKind::kText, "Password for connect to queue manager",
       &RunOptions::password},
      {'v', nullptr, OptionKind::kVerbose, "Verbose output"},
      {'p', nullptr, OptionKind::kFlag, "Output the message content", nullptr,
       &RunOptions::printmsg},
      {'w', "GetWaitSecs", OptionKind::kInteger, "Wait for more messages (seconds)", nullptr,
       nullptr, &RunOptions::wait},
      {'c', "CmitMsgs", OptionKind::kInteger, "Commit after this many messages", nullptr, nullptr,
       &RunOptions::cmitmsgs},
      {'C', "CmitBytes", OptionKind::kInteger, "Commit after this many bytes", nullptr, nullptr,
       &RunOptions::cmitbytes},
  };
  return table;
}

namespace {

constexpr char kLongHelp[] = "--help";
constexpr char kPasswordLetter = 'P';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An option string of the table: "-x" for a letter of the table, or "--help".
const OptionSpec* FindOption(const std::string& option_string) {
  const std::vector<OptionSpec>& table = OptionTable();
  if (option_string == kLongHelp) return &table.front();
  if (option_string.size() != 2 || option_string[0] != '-') return nullptr;
  for (const OptionSpec& entry : table) {
    if (entry.letter == option_string[1]) return &entry;
  }
  return nullptr;
}

bool TakesValue(const OptionSpec& entry) { return entry.value_name != nullptr; }

// A value as an error message shows it: between single quotes, every character as given,
// so the user sees exactly what the parser was handed.
std::string Quoted(const std::string& value) { return "'" + value + "'"; }

// How an error message names an option: all its option strings joined by '/'.
std::string OptionName(const OptionSpec& entry) {
  if (entry.kind == OptionKind::kHelp) return std::string("-h/") + kLongHelp;
  return std::string("-") + entry.letter;
}

// "-5", "-12", "-.5", "-1.5": words argparse takes for negative numbers, hence plain words.
bool IsNegativeNumber(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  std::size_t i = 1;
  while (i < word.size() && IsDigit(word[i])) ++i;
  if (i == word.size()) return true;
  if (word[i] != '.') return false;
  std::size_t fraction = ++i;
  while (i < word.size() && IsDigit(word[i])) ++i;
  return i == word.size() && i > fraction;
}

// A word classified as an option.
struct OptionWord {
  const OptionSpec* entry = nullptr;  // nullptr: not an option of the table
  std::string option_string;          // "-w", "--help"
  bool has_value = false;             // a value was attached to the option string
  bool joined_by_equals = false;      // ... by '=' (never allowed for a flag)
  std::string value;
  std::size_t value_offset = 0;  // where `value` starts in the word
};

OptionWord Bare(const OptionSpec* entry, const std::string& option_string) {
  OptionWord word;
  word.entry = entry;
  word.option_string = option_string;
  return word;
}

OptionWord WithValue(const OptionSpec* entry, const std::string& option_string, bool by_equals,
                     const std::string& value, std::size_t offset) {
  OptionWord word = Bare(entry, option_string);
  word.has_value = true;
  word.joined_by_equals = by_equals;
  word.value = value;
  word.value_offset = offset;
  return word;
}

// nullopt for a plain word; otherwise the option the word names, perhaps unknown.
std::optional<OptionWord> ClassifyWord(const std::string& word) {
  if (word.empty() || word[0] != '-') return std::nullopt;
  if (const OptionSpec* entry = FindOption(word)) return Bare(entry, word);
  // A lone "-" begins with a hyphen, is no negative number and holds no blank: an option
  // word, and one the table does not have.
  if (word.size() == 1) return Bare(nullptr, word);
  std::size_t equals = word.find('=');
  if (equals != std::string::npos) {
    std::string head = word.substr(0, equals);
    if (const OptionSpec* entry = FindOption(head)) {
      return WithValue(entry, head, true, word.substr(equals + 1), equals + 1);
    }
  }
  if (word[1] == '-') {
    // A prefix of "--help", perhaps with "=value".
    std::string prefix = word.substr(0, equals);
    if (std::string(kLongHelp).compare(0, prefix.size(), prefix) == 0) {
      if (equals == std::string::npos) return Bare(FindOption(kLongHelp), kLongHelp);
      return WithValue(FindOption(kLongHelp), kLongHelp, true, word.substr(equals + 1), equals + 1);
    }
  } else if (const OptionSpec* entry = FindOption(word.substr(0, 2))) {
    return WithValue(entry, word.substr(0, 2), false, word.substr(2), 2);
  }
  if (IsNegativeNumber(word)) return std::nullopt;
  if (word.find(' ') != std::string::npos) return std::nullopt;
  return Bare(nullptr, word);
}

// Internal ends of parsing; they never leave ParseOptions.
struct ParseFailure {
  std::string message;
};
struct HelpRequest {};

// One option and its value, taken once the whole word has been read without error.
struct PendingAction {
  const OptionSpec* entry;
  std::optional<std::string> value;
  ValueSpan span;
};

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}

  ParseResult Run() {
    ParseResult result;
    try {
      Classify();
      Consume();
      if (!extras_.empty()) {
        std::string joined;
        for (const std::string& word : extras_) joined += (joined.empty() ? "" : " ") + word;
        throw ParseFailure{"unrecognized arguments: " + joined};
      }
      if (options_.bulkbatch && !options_.bulk) {
        throw ParseFailure{"argument -B: not allowed without argument -b"};
      }
    } catch (const ParseFailure& failure) {
      result.status = ParseStatus::kError;
      result.error = failure.message;
    } catch (const HelpRequest&) {
      result.status = ParseStatus::kHelp;
    }
    result.options = options_;
    result.password_spans = password_spans_;
    return result;
  }

 private:
  void Classify() {
    bool after_separator = false;
    for (const std::string& word : words_) {
      std::optional<OptionWord> option;
      if (after_separator) {
        kinds_.push_back('A');
      } else if (word == "--") {
        kinds_.push_back('-');
        after_separator = true;
      } else if ((option = ClassifyWord(word))) {
        kinds_.push_back('O');
      } else {
        kinds_.push_back('A');
      }
      options_at_.push_back(option);
    }
  }

  bool IsOption(std::size_t index) const { return index < kinds_.size() && kinds_[index] == 'O'; }

  void Consume() {
    std::size_t last_option = 0;
    bool any_option = false;
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      if (IsOption(i)) {
        last_option = i;
        any_option = true;
      }
    }
    std::size_t start = 0;
    while (any_option && start <= last_option) {
      std::size_t next_option = start;
      while (!IsOption(next_option)) ++next_option;
      if (start != next_option) {
        std::size_t end = ConsumePositional(start);
        if (end > start) {
          start = end;
          continue;
        }
      }
      if (!IsOption(start)) {
        for (std::size_t i = start; i < next_option; ++i) extras_.push_back(words_[i]);
        start = next_option;
      }
      start = ConsumeOptional(start);
    }
    std::size_t stop = ConsumePositional(start);
    for (std::size_t i = stop; i < words_.size(); ++i) extras_.push_back(words_[i]);
  }

  // The hidden positional `tmc` takes its words by the pattern "-*A?-*" once; the first
  // '--' among them is dropped. Returns the index after the words taken.
  std::size_t ConsumePositional(std::size_t start) {
    if (positional_taken_) return start;
    positional_taken_ = true;
    std::size_t end = start;
    while (end < kinds_.size() && kinds_[end] == '-') ++end;
    if (end < kinds_.size() && kinds_[end] == 'A') ++end;
    while (end < kinds_.size() && kinds_[end] == '-') ++end;
    std::vector<std::string> taken(words_.begin() + static_cast<std::ptrdiff_t>(start),
                                   words_.begin() + static_cast<std::ptrdiff_t>(end));
    for (auto it = taken.begin(); it != taken.end(); ++it) {
      if (*it == "--") {
        taken.erase(it);
        break;
      }
    }
    if (!taken.empty()) options_.tmc = taken.front();
    return end;
  }

  // Reads the option word at `index` (a group of flags, perhaps ending in an option with
  // its value) and takes its actions. Returns the index after the words used.
  std::size_t ConsumeOptional(std::size_t index) {
    OptionWord word = *options_at_[index];
    if (word.entry == nullptr) {
      extras_.push_back(words_[index]);
      return index + 1;
    }
    std::vector<PendingAction> actions;
    std::size_t stop = index + 1;
    const OptionSpec* entry = word.entry;
    for (;;) {
      if (word.has_value && !TakesValue(*entry)) {
        // The rest of the word must be more single-letter options of the table.
        if (word.option_string[1] == '-' || word.value.empty() || word.joined_by_equals) {
          throw ParseFailure{IgnoredValue(*entry, word.value)};
        }
        const OptionSpec* next = FindOption(std::string("-") + word.value[0]);
        if (next == nullptr) throw ParseFailure{IgnoredValue(*entry, word.value)};
        actions.push_back({entry, std::nullopt, {}});
        entry = next;
        word.option_string = std::string("-") + word.value[0];
        word.value.erase(0, 1);
        word.value_offset += 1;
        word.joined_by_equals = false;
        if (word.value.empty()) {
          word.has_value = false;
        } else if (word.value[0] == '=') {
          word.joined_by_equals = true;
          word.value.erase(0, 1);
          word.value_offset += 1;
        }
        continue;
      }
      if (word.has_value) {
        actions.push_back({entry, word.value, {index, word.value_offset}});
      } else if (!TakesValue(*entry)) {
        actions.push_back({entry, std::nullopt, {}});
      } else if (index + 1 < kinds_.size() && IsSeparateValue(index + 1)) {
        actions.push_back({entry, words_[index + 1], {index + 1, 0}});
        stop = index + 2;
      } else {
        throw ParseFailure{"argument " + OptionName(*entry) + ": expected one argument"};
      }
      break;
    }
    for (const PendingAction& action : actions) Take(action);
    return stop;
  }

  // A word after an option that lacks its value: a plain word, or a word that begins
  // with a hyphen but holds a blank (such as "-my log", which would otherwise read as -m
  // with "y log" attached).
  bool IsSeparateValue(std::size_t index) const {
    if (kinds_[index] == 'A') return true;
    return kinds_[index] == 'O' && words_[index].find(' ') != std::string::npos;
  }

  static std::string IgnoredValue(const OptionSpec& entry, const std::string& value) {
    return "argument " + OptionName(entry) + ": ignored explicit argument " + Quoted(value);
  }

  void Take(const PendingAction& action) {
    const OptionSpec& entry = *action.entry;
    switch (entry.kind) {
      case OptionKind::kHelp:
        throw HelpRequest{};
      case OptionKind::kFlag:
        options_.*entry.flag = true;
        break;
      case OptionKind::kVerbose:
        options_.loglevel = LogLevel::kInfo;
        break;
      case OptionKind::kText:
        options_.*entry.text = *action.value;
        if (entry.letter == kPasswordLetter) password_spans_.push_back(action.span);
        break;
      case OptionKind::kInteger: {
        std::optional<WholeNumber> number = ParseInteger(*action.value);
        if (!number) {
          throw ParseFailure{"argument " + OptionName(entry) +
                             ": invalid int value: " + Quoted(*action.value)};
        }
        options_.*entry.integer = *number;
        break;
      }
    }
  }

  const std::vector<std::string>& words_;
  std::vector<char> kinds_;
  std::vector<std::optional<OptionWord>> options_at_;
  std::vector<std::string> extras_;
  bool positional_taken_ = false;
  RunOptions options_;
  std::vector<ValueSpan> password_spans_;
};

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& words) { return Parser(words).Run(); }

std::optional<WholeNumber> ParseInteger(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhiteSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsWhiteSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  if (begin == end || !IsDigit(text[begin]) || !IsDigit(text[end - 1])) return std::nullopt;
  std::string digits;  // without underscores and leading zeros
  for (std::size_t i = begin; i < end; ++i) {
    char c = text[i];
    if (c == '_') {
      if (!IsDigit(text[i + 1])) return std::nullopt;  // a digit precedes: text[i-1] checked
      continue;
    }
    if (!IsDigit(c)) return std::nullopt;
    if (c != '0' || !digits.empty()) digits += c;
  }
  // Accumulated as a negative number so that the most negative 64-bit value fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  bool fits = true;
  for (char c : digits) {
    int digit = c - '0';
    if (value < (kMin + digit) / 10) {
      fits = false;
      break;
    }
    value = value * 10 - digit;
  }
  if (!negative && value == kMin) fits = false;
  if (fits) return WholeNumber(negative ? value : -value);
  return WholeNumber(negative ? kMin : kMax, (negative ? "-" : "") + digits);
}

std::string ProgramName(const char* argv0) {
  std::string path = argv0 != nullptr ? argv0 : "";
#ifdef _WIN32
  std::size_t slash = path.find_last_of("/\\:");
#else
  std::size_t slash = path.find_last_of('/');
#endif
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? "vantrel" : name;
}

}  // namespace vantrel
