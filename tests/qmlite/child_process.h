// A second process of the test program with a connection of its own to QM1, running a
// body the test names, and talking to the test line by line: Tell() sends the child a
// line, Hear() reads one, Say() (in the child) writes one. On POSIX the child is a fork;
// on Windows the test program started again (CreateProcess) with --qmlite-child=NAME,
// its standard input and output the two pipes, which is why bodies are registered by
// name before main runs. On POSIX a test can also run a function in a fork of a mount
// namespace of its own (a small disk, another boot id).
#pragma once

#include <cmqc.h>

#include <functional>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#endif

namespace qmlite_test {

class Child;

// A body a child can run: registered under `name` when the program starts; returns the
// child's exit status.
struct ChildBody {
  using Function = int (*)(MQHCONN, Child&);
  ChildBody(const char* name, Function function);
  const char* name;
  Function function;
};

class Child {
 public:
  // The status Wait() gives for a child ended by Kill() or Crash().
  static constexpr int kKilled = 137;
  // The status of a child whose connect to QM1 failed.
  static constexpr int kNoConnection = 90;

  explicit Child(const ChildBody& body);
  ~Child();  // kills the child if it has not been waited for
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Tell(const std::string& line);
  void Say(const std::string& line);
  // The next line; "" at the end of the stream.
  std::string Hear();
  // Ends the child at once, as a crash would: nothing of it runs after.
  void Kill();
  int Wait();
  // Ends the calling process at once, as Kill() ends a child.
  [[noreturn]] static void Crash();

  // For bodies: open Q1 and get from it under syncpoint; each returns the reason.
  static MQLONG OpenQ1(MQHCONN h, MQLONG options, MQHOBJ* q);
  static MQLONG GetUnderSyncpoint(MQHCONN h, MQHOBJ q, std::string* body);

  // For main: when the arguments start a child (Windows), runs its body and returns its
  // exit status; nullopt otherwise.
  static std::optional<int> RunIfChild(int argc, char** argv);

 private:
  Child() = default;  // the child's own side
#ifdef _WIN32
  HANDLE process_ = nullptr;
  HANDLE to_child_ = nullptr;    // the parent's write end; the child's standard input
  HANDLE from_child_ = nullptr;  // the parent's read end; the child's standard output
  bool in_child_ = false;
#else
  int to_child_[2] = {-1, -1};
  int from_child_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool in_child_ = false;
#endif
  bool waited_ = false;
};

// Two gets from Q1 under syncpoint and a put to it, then held until the child is killed:
// a dead program's unit of work, for the sweep to back out.
extern const ChildBody kHoldAUnitOfWork;

#ifndef _WIN32

// Runs `body` in a fork of its own mount namespace, once `prepare` has mounted there what
// the test needs; its exit status (128 + the signal when one ended it), or nullopt when
// this process may not make the namespace (not root) or `prepare` returned false.
std::optional<int> InMountNamespace(const std::function<bool()>& prepare,
                                    const std::function<int()>& body);

#endif

}  // namespace qmlite_test
