// Room kept on the store's disk for the writes that make room: a file of a few MiB beside
// the queue manager's store, given back to the file system when such a write (a commit of
// gets, a back out, a sweep) meets a full disk, so that a queue can always be drained:
// SQLite needs pages for a delete, in its log at least.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qmlite {

class SpaceReserve {
 public:
  // Room for the log to be copied back (the checkpointer lets it grow to about 4 MiB)
  // and for the deletes that follow.
  static constexpr std::int64_t kBytes = 8 << 20;

  explicit SpaceReserve(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // Makes the reserve, all of it given its disk space, unless it is there already; when the
  // disk has no room for it, leaves none. Returns whether it is there.
  bool Keep();
  // Gives the reserve's room back to the file system; false when there was none to give.
  bool Release();

 private:
  std::string path_;
};

}  // namespace qmlite
