// CommitCounts: what the open unit of work holds (messages and bytes got since the last
// commit), and CommitWork, which commits it. CmitMsgs above 0 means a unit of work is
// open.
#pragma once

#include <cstdint>

namespace vantrel {

struct CommitCounts {
  std::int64_t CmitMsgs = 0;
  std::int64_t CmitBytes = 0;

  void update(std::int64_t length) {
    ++CmitMsgs;
    CmitBytes += length;
  }
  void clear() {
    CmitMsgs = 0;
    CmitBytes = 0;
  }
};

// Logs the commit line, commits and clears `counts`. A failed commit ends the process
// through TidyUp with "Commit Failed".
void CommitWork(CommitCounts& counts);

}  // namespace vantrel
