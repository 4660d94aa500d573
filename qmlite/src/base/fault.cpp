// Parsing of QMLITE_FAIL and per-call counting.
#include "base/fault.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qmlite {
namespace {

struct Rule {
  std::string call;
  int reason = 0;
  long nth = 0;  // 0 = every call
};

struct State {
  std::mutex mutex;
  std::string source;
  bool parsed = false;
  std::vector<Rule> rules;
  std::map<std::string, long> counts;
};

State& GetState() {
  static State state;
  return state;
}

bool ParseNumber(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

std::vector<Rule> Parse(const std::string& text) {
  std::vector<Rule> rules;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    std::size_t colon = item.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    Rule rule;
    rule.call = item.substr(0, colon);
    std::string rest = item.substr(colon + 1);
    std::size_t at = rest.find('@');
    long reason = 0;
    if (!ParseNumber(rest.substr(0, at), reason) || reason <= 0) continue;
    rule.reason = static_cast<int>(reason);
    if (at != std::string::npos && (!ParseNumber(rest.substr(at + 1), rule.nth) || rule.nth <= 0)) {
      continue;
    }
    rules.push_back(rule);
  }
  return rules;
}

}  // namespace

int InjectedFailure(const char* call) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  const char* env = std::getenv("QMLITE_FAIL");
  std::string source = env ? env : "";
  if (!state.parsed || source != state.source) {
    state.source = source;
    state.rules = Parse(source);
    state.counts.clear();
    state.parsed = true;
  }
  long count = ++state.counts[call];
  for (const Rule& rule : state.rules) {
    if (rule.call == call && (rule.nth == 0 || rule.nth == count)) return rule.reason;
  }
  return 0;
}

}  // namespace qmlite
