// The child processes of qmlite's tests: fork and pipes on POSIX, CreateProcess of the
// test program and anonymous pipes on Windows; on POSIX, forks in a mount namespace.
#include "child_process.h"

#include <cstring>
#include <map>

#include "qmlite_fixture.h"

#ifdef _WIN32
#include <vector>
#else
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qmlite_test {
namespace {

// A function-local static, so ChildBody objects built during static initialization in any
// translation unit find the map already constructed.
std::map<std::string, ChildBody::Function>& Bodies() {
  static std::map<std::string, ChildBody::Function> bodies;
  return bodies;
}

int RunBody(ChildBody::Function function, Child& self) {
  MQHCONN h = QmliteTest::ChildConnect();
  // A failed connect ends the child with kNoConnection (90) before the body runs.
  return h == MQHC_UNUSABLE_HCONN ? Child::kNoConnection : function(h, self);
}

// The prefix is 15 characters, so for "--qmlite-child=hold-a-unit-of-work" the body name starts at
// argv[1] + 15.
constexpr char kChildOption[] = "--qmlite-child=";

}  // namespace

ChildBody::ChildBody(const char* body_name, Function body_function)
    : name(body_name), function(body_function) {
  // A later registration under the same name replaces the earlier one.
  Bodies()[name] = function;
}

MQLONG Child::OpenQ1(MQHCONN h, MQLONG options, MQHOBJ* q) {
  MQOD od = QmliteTest::Descriptor("Q1");
  MQLONG cc, rc;
  MQOPEN(h, &od, options, q, &cc, &rc);
  // Only the reason is returned; the completion code is dropped.
  return rc;
}

MQLONG Child::GetUnderSyncpoint(MQHCONN h, MQHOBJ q, std::string* body) {
  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  gmo.Options = MQGMO_SYNCPOINT;
  char buffer[16] = {};
  MQLONG length = 0, cc, rc;
  MQGET(h, q, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
  // The body is filled only when the get completes with MQCC_OK; the buffer holds at most 16
  // bytes.
  if (cc == MQCC_OK && body) body->assign(buffer, static_cast<std::size_t>(length));
  return rc;
}

const ChildBody kHoldAUnitOfWork("hold-a-unit-of-work", [](MQHCONN h, Child& self) {
  MQHOBJ q;
  if (Child::OpenQ1(h, MQOO_INPUT_SHARED | MQOO_OUTPUT, &q) != MQRC_NONE) return 1;
  for (int i = 0; i < 2; ++i) {
    if (Child::GetUnderSyncpoint(h, q, nullptr) != MQRC_NONE) return 2;
  }
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_SYNCPOINT;
  char body[] = "uncommitted";
  MQLONG cc, rc;
  // sizeof body - 1 leaves out the terminating null.
  MQPUT(h, q, &md, &pmo, sizeof body - 1, body, &cc, &rc);
  self.Say(cc == MQCC_OK ? "ready" : "put failed");
  // Blocks reading the parent's pipe, keeping the unit of work open.
  self.Hear();  // until killed
  return 0;
});

#ifdef _WIN32

namespace {

void WriteLine(HANDLE to, const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(to, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string ReadLine(HANDLE from) {
  std::string line;
  char c;
  DWORD n = 0;
  while (ReadFile(from, &c, 1, &n, nullptr) && n == 1 && c != '\n') line += c;
  return line;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  // Nulled so a second call, or the destructor after Wait, closes nothing twice.
  handle = nullptr;
}

}  // namespace

Child::Child(const ChildBody& body) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in = nullptr, child_out = nullptr;
  // The child reads child_in as its standard input; the parent writes to_child_. A failure leaves
  // process_ null, so Wait returns -1.
  if (!CreatePipe(&child_in, &to_child_, &inherited, 0)) return;
  if (!CreatePipe(&from_child_, &child_out, &inherited, 0)) {
    CloseHandle(child_in);
    return;
  }
  // Only the child's ends go to the child.
  SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
  std::vector<wchar_t> program(32768);
  GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  std::wstring command = L"\"" + std::wstring(program.data()) + L"\" --qmlite-child=";
  // Each byte of the name is widened to a wchar_t as it stands.
  for (const char* c = body.name; *c; ++c) command += static_cast<wchar_t>(*c);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // The child inherits the environment, QMLITE_HOME among it.
  if (CreateProcessW(program.data(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &info)) {
    process_ = info.hProcess;
    CloseHandle(info.hThread);
  }
  // The parent closes the child's ends, so ReadLine on from_child_ sees end of stream once the
  // child exits.
  CloseHandle(child_in);
  CloseHandle(child_out);
}

Child::~Child() {
  if (process_ && !waited_ && !in_child_) {
    Kill();
    Wait();
  }
  CloseIfOpen(process_);
  // The child's own side never holds pipe handles; it talks through its standard handles.
  if (!in_child_) {
    CloseIfOpen(to_child_);
    CloseIfOpen(from_child_);
  }
}

void Child::Tell(const std::string& line) { WriteLine(to_child_, line); }
void Child::Say(const std::string& line) { WriteLine(GetStdHandle(STD_OUTPUT_HANDLE), line); }
std::string Child::Hear() {
  return ReadLine(in_child_ ? GetStdHandle(STD_INPUT_HANDLE) : from_child_);
}
// Exit code kKilled matches POSIX, where SIGKILL gives 128 + 9 = 137.
void Child::Kill() { TerminateProcess(process_, kKilled); }

int Child::Wait() {
  if (!process_) return -1;
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  waited_ = true;
  return static_cast<int>(code);
}

void Child::Crash() {
  TerminateProcess(GetCurrentProcess(), kKilled);
  // Never reached once TerminateProcess ends the process; the loop keeps a [[noreturn]] function
  // from returning.
  for (;;) {
  }
}

std::optional<int> Child::RunIfChild(int argc, char** argv) {
  if (argc < 2 || std::strncmp(argv[1], kChildOption, sizeof kChildOption - 1) != 0) {
    return std::nullopt;
  }
  auto it = Bodies().find(argv[1] + sizeof kChildOption - 1);
  // An unknown body name ends the child with 99.
  if (it == Bodies().end()) return 99;
  Child self;
  // Set so Hear reads standard input, not a pipe handle.
  self.in_child_ = true;
  return RunBody(it->second, self);
}

#else

namespace {

void WriteLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) < 0) return;
}

std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

Child::Child(const ChildBody& body) {
  if (pipe(to_child_) != 0 || pipe(from_child_) != 0) return;
  pid_ = fork();
  // In the fork, the parent's ends are closed and the body's status goes through _exit, so no
  // destructors or test teardown run in the copy.
  if (pid_ == 0) {
    in_child_ = true;
    close(to_child_[1]);
    close(from_child_[0]);
    _exit(RunBody(body.function, *this));
  }
  close(to_child_[0]);
  close(from_child_[1]);
  // Marked -1 so the destructor closes only the parent's two ends, and the parent sees end of
  // stream when the child exits.
  to_child_[0] = from_child_[1] = -1;
}

Child::~Child() {
  if (pid_ > 0 && !waited_) {
    Kill();
    Wait();
  }
  for (int fd : {to_child_[0], to_child_[1], from_child_[0], from_child_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void Child::Tell(const std::string& line) { WriteLine(to_child_[1], line); }
void Child::Say(const std::string& line) { WriteLine(from_child_[1], line); }
std::string Child::Hear() { return ReadLine(in_child_ ? to_child_[0] : from_child_[0]); }
void Child::Kill() { kill(pid_, SIGKILL); }

int Child::Wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  waited_ = true;
  // A signal-ended child reports 128 plus the signal, so SIGKILL gives 137, kKilled.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Child::Crash() {
  raise(SIGKILL);
  for (;;) {
  }
}

// On POSIX the body runs straight after fork, so no argument ever starts a child.
std::optional<int> Child::RunIfChild(int, char**) { return std::nullopt; }

std::optional<int> InMountNamespace(const std::function<bool()>& prepare,
                                    const std::function<int()>& body) {
  constexpr int kNoNamespace = 77;
  const pid_t pid = fork();
  if (pid == 0) {
    // The recursive private remount of / keeps mounts made by prepare inside this namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount("", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !prepare()) {
      // A body that itself exits 77 is read the same way, as nullopt.
      _exit(kNoNamespace);
    }
    int code = 1;
    try {
      code = body();
    } catch (...) {  // never back into the test program's own run
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Same status rule as Wait: 128 plus the signal when a signal ended the fork.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code == kNoNamespace) return std::nullopt;
  return code;
}

#endif

}  // namespace qmlite_test
