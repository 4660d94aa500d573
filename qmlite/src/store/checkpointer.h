// Copies a queue manager's write-ahead log back into its file in a thread of its own, so
// that no commit pays for it: every connection of the store turns SQLite's automatic
// checkpoints off and reports the size of the log after each of its commits here.
//
// Implementation notes: the thread has a connection of its own and runs PASSIVE
// checkpoints, which never wait for readers or writers and never block them; a frame a
// reader still needs stays in the log for the next checkpoint. Several processes may
// checkpoint the same file: SQLite lets one at a time, and the others find nothing to do.
// A fork never happens while the thread is inside SQLite, whose process-wide mutexes the
// child would otherwise inherit locked.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qmlite {

class Checkpointer {
 public:
  // Frames (pages) of log written since the last checkpoint that make the next one due.
  static constexpr int kFramesDue = 1000;

  explicit Checkpointer(const std::string& path);
  // Waits for a checkpoint under way, then ends the thread.
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // The log holds `frames` frames after a commit; wakes the thread when enough of them are
  // new. Never blocks for long and never throws.
  void Committed(int frames);

 private:
  void Run();

  std::string path_;
  std::mutex mutex_;  // guards the three below
  std::condition_variable wake_;
  bool due_ = false;
  bool stopping_ = false;
  // The log's size at the last checkpoint: frames beyond it are new.
  std::atomic<int> log_at_checkpoint_{0};
  std::thread thread_;
};

}  // namespace qmlite
