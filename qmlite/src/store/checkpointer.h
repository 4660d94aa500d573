// Copies a queue manager's write-ahead log back into its file in a thread of its own, so
// that no commit pays for it: every connection of the store turns SQLite's automatic
// checkpoints off and reports the size of the log after each of its commits here.
//
// Implementation notes: the thread has a connection of its own and runs PASSIVE
// checkpoints, which never wait for readers or writers and never block them; a frame a
// reader still needs stays in the log for the next checkpoint. The log starts again from
// its beginning only when a write begins with every frame copied, which under a steady
// load never happens between passive checkpoints: the log would grow without bound (by
// gigabytes a minute), and every read would search its whole index. So once a passive
// checkpoint leaves the log longer than kFramesToRestart, a RESTART checkpoint follows: it
// holds off writers for as long as it takes to copy the frames added meanwhile and for
// readers to leave the log, at most kRestartWaitMs, and the next write starts the log
// again. Several processes may checkpoint the same file: SQLite lets one at a time, and
// the others find nothing to do.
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
  // Frames in the log after a passive checkpoint that make it start again (16 MB of
  // 4 KB pages), and how long the restart waits for writers and readers before it gives
  // up until the next checkpoint.
  static constexpr int kFramesToRestart = 4 * kFramesDue;
  static constexpr int kRestartWaitMs = 100;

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
