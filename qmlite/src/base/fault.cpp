// Parsing of QMLITE_FAIL and per-call counting.
#include "base/fault.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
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
  std::vector<Rule> rules;
  std::map<std::string, long, std::less<>> counts;
};

State& GetState() {
  static State state;
  return state;
}

// Whether QMLITE_FAIL had a value at the last call: while it has none, calls are neither
// counted nor locked for.
std::atomic<bool> g_armed{false};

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
  // The common case, no faults asked for, costs one look at the environment: counts
  // start afresh whenever the variable takes a value, so none are kept meanwhile.
  const char* env = std::getenv("QMLITE_FAIL");
  if (env == nullptr || *env == '\0') {
    if (g_armed.load(std::memory_order_relaxed)) g_armed.store(false, std::memory_order_relaxed);
    return 0;
  }
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!g_armed.load(std::memory_order_relaxed) || state.source != env) {
    state.source = env;
    state.rules = Parse(state.source);
    state.counts.clear();
    g_armed.store(true, std::memory_order_relaxed);
  }
  auto it = state.counts.find(std::string_view(call));
  if (it == state.counts.end()) it = state.counts.emplace(call, 0).first;
  const long count = ++it->second;
  for (const Rule& rule : state.rules) {
    if (rule.call == call && (rule.nth == 0 || rule.nth == count)) return rule.reason;
  }
  return 0;
}

}  // namespace qmlite
