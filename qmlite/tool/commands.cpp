// Command-line handling of the `qmlite` tool: parses each command's words, calls the admin
// interface or the MQI, and turns every refusal into one clear line and an exit status.
#include "commands.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "admin/admin.h"
#include "message_json.h"
#include "mqsc_messages.h"
#include "mqsc_runner.h"
#include "queue_getter.h"
#include "trigger_launch.h"
#include "trigger_message.h"
#include "trigger_monitor.h"

namespace qmlite {
namespace {

// The general form of a command line, printed at the top of the help. Each command's own usage
// text in kCommands is written to follow the "qmlite [--home DIR] " prefix.
constexpr const char* kGlobalUsage = "qmlite [--home DIR] COMMAND ...";

// The platform's words in the help: the library's default home, and what stops the
// trigger monitor (stop_signals.h).
#ifdef _WIN32
#define QMLITE_DEFAULT_HOME "%LOCALAPPDATA%\\qmlite"
// These are macros rather than constants so that string-literal concatenation can paste them into
// the help text and into the trigger-monitor summary in kCommands at compile time.
#define QMLITE_STOP_REQUEST "Ctrl-C or Ctrl-Break"
#else
#define QMLITE_DEFAULT_HOME "$HOME/.qmlite"
#define QMLITE_STOP_REQUEST "SIGINT or SIGTERM"
#endif

// Thrown for a command line the tool cannot use. RunTool answers it with the failing command's
// usage line and that command's usage_status, not the plain "qmlite: ..." line and status 1 that
// other errors get.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command's failure that is not the admin interface's own (bad file, missing process).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option a command accepts. ParseArgs compares the part of a word before any '=' with name
// exactly, so abbreviated option names are refused as unknown.
struct OptionSpec {
  const char* name;  // with its leading "--"
  bool takes_value;
};

// What ParseArgs returns. Every option given maps to the values given with it, and an option
// without a value gets one empty string, so Has() is true for a flag such as --json.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;

  bool Has(const std::string& name) const { return options.count(name) > 0; }
  // Returns the last value given. Only --file can hold more than one value, and its caller reads
  // the whole vector instead.
  std::optional<std::string> Value(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second.back();
  }
};

// Words after the command: positionals and --options (value as the next word or after
// '='). Single-valued options may be given once; --file may repeat.
ParsedArgs ParseArgs(const std::vector<std::string>& words, const std::vector<OptionSpec>& specs,
                     std::size_t min_positional, std::size_t max_positional) {
  ParsedArgs parsed;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A word is an option only when it starts with "--", so "-e" or a lone "-" stays positional.
    // The bare word "--" is taken as an option and refused as unknown, because no spec has that
    // name.
    if (word.size() < 2 || word.compare(0, 2, "--") != 0) {
      parsed.positional.push_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const OptionSpec* entry = nullptr;
    for (const OptionSpec& s : specs) {
      // The loop does not stop at a match; the names in a spec list differ, so at most one entry
      // matches.
      if (name == s.name) entry = &s;
    }
    if (entry == nullptr) throw UsageError("unknown option " + name);
    std::string value;
    if (entry->takes_value) {
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < words.size()) {
        // The next word is taken as the value whatever it looks like, so "--user --x" gives the
        // user "--x" and that word is never read as an option or a positional.
        value = words[++i];
      } else {
        throw UsageError("option " + name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      throw UsageError("option " + name + " takes no value");
    }
    // operator[] creates an empty vector the first time a name is seen, so a non-empty vector
    // means a repeat. For example, "--file=a --file b" gives {"a", "b"}, while "--wait 1 --wait 2"
    // throws.
    std::vector<std::string>& values = parsed.options[name];
    if (!values.empty() && name != "--file") throw UsageError("option " + name + " given twice");
    values.push_back(value);
  }
  // The counts are checked only after all words are read, so options may come before, between or
  // after the positionals.
  if (parsed.positional.size() < min_positional) throw UsageError("missing arguments");
  if (parsed.positional.size() > max_positional) {
    // Index max_positional is the first word past the allowed count. For example, "depth QM Q X"
    // is refused naming 'X'.
    throw UsageError("unexpected argument '" + parsed.positional[max_positional] + "'");
  }
  return parsed;
}

// Parses a decimal whole number within [low, high], or throws a UsageError that names the option,
// the range and the text given.
long ParseNumber(const std::string& option, const std::string& text, long low, long high) {
  char* end = nullptr;
  // errno is cleared first because strtol sets it only on overflow, so a value left over from an
  // earlier call cannot be mistaken for ERANGE.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The text is refused when it is empty, has trailing characters ("5x"), overflows, or lies
  // outside the range (for example "12" for --priority). The first-character digit test also
  // refuses forms strtol itself accepts, such as " 7" or "+7".
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high ||
      !std::isdigit(static_cast<unsigned char>(text[0]))) {
    throw UsageError("option " + option + " needs a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", not '" + text + "'");
  }
  return value;
}

// Drops a single trailing CR, so that a line ended by CR LF gives the same message or password as
// one ended by LF. The string is taken by value, so the caller's copy is unchanged.
std::string StripLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// --user USER --password-stdin: the password is the first line of standard input.
std::optional<Credentials> ReadCredentials(const ParsedArgs& args, std::istream& in) {
  // Both options must be given together, or neither. With neither, no credentials are returned and
  // the caller goes on without them.
  const std::optional<std::string> user = args.Value("--user");
  const bool from_stdin = args.Has("--password-stdin");
  if (!user && !from_stdin) return std::nullopt;
  if (!user) throw UsageError("--password-stdin needs --user USER");
  if (!from_stdin)
    throw UsageError(
        "--user needs --password-stdin (passwords are never taken from the command line)");
  if (user->empty()) throw UsageError("--user needs a non-empty user id");
  std::string line;
  // Only the first line of input is consumed. An input with no line at all, such as an empty
  // standard input, is a ToolError rather than a usage error.
  if (!std::getline(in, line)) throw ToolError("no password on standard input");
  Credentials credentials{*user, StripLineEnd(line)};
  // The password was already copied out through StripLineEnd's by-value argument, so the buffer of
  // the line read is overwritten and only the Credentials keep the password.
  std::fill(line.begin(), line.end(), '\0');
  if (credentials.password.empty()) throw ToolError("the password on standard input is empty");
  return credentials;
}

// An empty queue-manager name means the default one, as for MQCONN.
std::string ResolveQueueManager(const std::string& home, const std::string& name) {
  if (!name.empty()) return name;
  // Returns the first queue manager in ListQueueManagers' order that is marked as default. When
  // none is marked, the command fails with advice instead of picking one.
  for (const QueueManagerInfo& qm : ListQueueManagers(home)) {
    if (qm.is_default) return qm.name;
  }
  throw ToolError("no default queue manager in " + home +
                  "; name one, or make one the default with create --default");
}

// The home as an absolute path, so that a program started in another folder finds it;
// as given when it cannot be resolved.
std::string AbsolutePath(const std::string& path) {
#ifdef _WIN32
  char* absolute = _fullpath(nullptr, path.c_str(), 0);
#else
  char* absolute = realpath(path.c_str(), nullptr);
#endif
  // Both calls return a buffer allocated with malloc, which is why it goes to free. realpath fails
  // for a path that does not exist, and the path is then kept as given, possibly relative.
  if (absolute == nullptr) return path;
  std::string result = absolute;
  std::free(absolute);
  return result;
}

// Overwrites any QMLITE_HOME already in the environment (setenv's last argument is 1), so this
// process's later MQI calls and the programs it starts see the --home directory.
void SetHomeVariable(const std::string& home) {
#ifdef _WIN32
  _putenv_s("QMLITE_HOME", home.c_str());  // the C runtime's copy and the process's
#else
  setenv("QMLITE_HOME", home.c_str(), 1);
#endif
}

// Everything a command handler needs besides its words. The streams are references to RunTool's
// own, and home is already resolved, made absolute when --home was given.
struct Context {
  std::string home;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

int CmdCreate(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args =
      ParseArgs(words, {{"--default", false}, {"--user", true}, {"--password-stdin", false}}, 1, 1);
  const std::string& name = args.positional[0];
  // kMaxObjectNameLength bounds the name; the message states that bound as 48 characters.
  if (name.empty() || name.size() > kMaxObjectNameLength) {
    throw UsageError("a queue-manager name has 1 to 48 characters");
  }
  // The credentials are read before CreateQueueManager, so a missing or empty password stops the
  // command before anything is created.
  std::optional<Credentials> credentials = ReadCredentials(args, ctx.in);
  std::optional<std::string> user;
  std::optional<std::string> password;
  // The password is copied into an optional for CreateQueueManager, and each copy is zeroed once
  // it is no longer needed: the Credentials' copy right away, and this one after the call.
  if (credentials) {
    user = credentials->user;
    password = credentials->password;
    std::fill(credentials->password.begin(), credentials->password.end(), '\0');
  }
  CreateQueueManager(ctx.home, name, args.Has("--default"), user, password);
  if (password) std::fill(password->begin(), password->end(), '\0');
  ctx.out << "Queue manager " << name << " created in " << ctx.home << ".\n";
  return kExitOk;
}

int CmdDelete(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {}, 1, 1);
  DeleteQueueManager(ctx.home, args.positional[0]);
  ctx.out << "Queue manager " << args.positional[0] << " deleted.\n";
  return kExitOk;
}

int CmdList(const std::vector<std::string>& words, Context& ctx) {
  ParseArgs(words, {}, 0, 0);
  for (const QueueManagerInfo& qm : ListQueueManagers(ctx.home)) {
    std::string notes;
    if (qm.is_default) notes = "default";
    // A default queue manager that is also stopped prints, for example, "QM1 (default, stopped)".
    // A queue manager with neither note prints its name alone.
    if (qm.stopped) notes += notes.empty() ? "stopped" : ", stopped";
    ctx.out << qm.name << (notes.empty() ? "" : " (" + notes + ")") << '\n';
  }
  return kExitOk;
}

int CmdMqsc(const std::vector<std::string>& words, Context& ctx) {
  // runmqsc's -e: the commands are not echoed.
  std::vector<std::string> rest;
  for (const std::string& word : words) {
    if (word != "-e") rest.push_back(word);
  }
  // The sizes are equal only when no "-e" was removed. "-e" may appear anywhere among the words,
  // and more than once.
  const bool echo = rest.size() == words.size();
  // One or two positionals: the queue manager, then optionally a single MQSC command.
  const ParsedArgs args = ParseArgs(rest, {}, 1, 2);
  std::unique_ptr<Admin> admin;
  try {
    admin = std::make_unique<Admin>(ctx.home, ResolveQueueManager(ctx.home, args.positional[0]));
  } catch (const std::exception& e) {
    // A failure to open is reported on out in runmqsc's form. Anything that is not an AdminError,
    // or an AdminError for a bad queue-manager name, reads as queue manager not found; other
    // reasons print the general error with their reason code. The tool's own line follows, and the
    // command ends with kMqscNotRun.
    const auto* refusal = dynamic_cast<const AdminError*>(&e);
    ctx.out << (refusal == nullptr || refusal->reason() == MQRC_Q_MGR_NAME_ERROR
                    ? std::string(amq::kQueueManagerNotFound)
                    : amq::ErrorOccurred(refusal->reason()))
            << "\nqmlite: " << e.what() << '\n';
    return kMqscNotRun;
  }
  ctx.out << amq::Starting(admin->Name()) << "\n\n\n";
  if (args.positional.size() == 2) {
    // A command given on the command line runs as a one-line script, through the same runner that
    // reads standard input.
    std::istringstream lines(args.positional[1]);
    return RunMqscScript(*admin, lines, echo, ctx.out);
  }
  return RunMqscScript(*admin, ctx.in, echo, ctx.out);
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the file's bytes, including any CR LF, unchanged in the message body, and
  // the whole file becomes one string. An open failure reports strerror for errno.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw ToolError("cannot read '" + path + "'");
  return bytes;
}

int CmdPut(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words,
                                    {{"--file", true},
                                     {"--ccsid", true},
                                     {"--format", true},
                                     {"--backout-count", true},
                                     {"--priority", true},
                                     {"--expiry", true}},
                                    2, 2);
  // Starts from MQMD_DEFAULT, then sets CCSID 1208 and the MQSTR format. The options below
  // override these and the priority and expiry.
  MQMD md = {MQMD_DEFAULT};
  md.CodedCharSetId = 1208;
  std::memcpy(md.Format, MQFMT_STRING, sizeof md.Format);
  if (auto ccsid = args.Value("--ccsid")) {
    md.CodedCharSetId = static_cast<MQLONG>(ParseNumber("--ccsid", *ccsid, 1, 65535));
  }
  if (auto format = args.Value("--format")) {
    const std::string& name = *format;
    if (name.size() > sizeof md.Format) throw UsageError("--format takes at most 8 characters");
    // Format is a fixed 8-byte field padded with blanks, not a NUL-terminated string. For example,
    // "MQHRF2" is stored as "MQHRF2" followed by two blanks.
    std::memset(md.Format, ' ', sizeof md.Format);
    std::memcpy(md.Format, name.data(), name.size());
  }
  // Without --priority the queue's DEFPRTY applies; without --expiry it never expires.
  if (auto priority = args.Value("--priority")) {
    md.Priority = static_cast<MQLONG>(ParseNumber("--priority", *priority, 0, 9));
  }
  if (auto expiry = args.Value("--expiry")) {
    md.Expiry = static_cast<MQLONG>(ParseNumber("--expiry", *expiry, 1, 999999999));
  }
  std::int32_t backout_count = 0;
  if (auto count = args.Value("--backout-count")) {
    backout_count = static_cast<std::int32_t>(ParseNumber("--backout-count", *count, 0, 999999999));
  }
  // The queue manager is resolved only after every option has been checked.
  const std::string qmname = ResolveQueueManager(ctx.home, args.positional[0]);
  const std::string& queue = args.positional[1];
  // Every file is read before the first put, so a bad path puts nothing.
  std::vector<std::string> bodies;
  if (args.Has("--file")) {
    for (const std::string& path : args.options.at("--file")) bodies.push_back(ReadFile(path));
  }
  Admin admin(ctx.home, qmname);
  if (!admin.FindQueue(queue)) {
    throw ToolError("queue '" + queue + "' does not exist in queue manager '" + qmname + "'");
  }
  if (args.Has("--file")) {
    for (const std::string& body : bodies) admin.PutMessage(queue, md, body, backout_count);
  } else {
    std::string line;
    // Each line of standard input becomes one message, with its line end removed. An empty line
    // gives an empty message, and a last line without a line feed is still put.
    while (std::getline(ctx.in, line)) {
      admin.PutMessage(queue, md, StripLineEnd(line), backout_count);
    }
  }
  return kExitOk;
}

int CmdGet(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args =
      ParseArgs(words, {{"--wait", true}, {"--user", true}, {"--password-stdin", false}}, 2, 2);
  int wait = 0;
  if (auto text = args.Value("--wait")) {
    // 0 means no wait. The upper bound, INT_MAX / 1000 = 2147483 seconds, keeps the seconds times
    // 1000 within an int.
    wait = static_cast<int>(ParseNumber("--wait", *text, 0, INT_MAX / 1000));
  }
  const std::optional<Credentials> credentials = ReadCredentials(args, ctx.in);
  GetAllMessages(ctx.home, ResolveQueueManager(ctx.home, args.positional[0]), args.positional[1],
                 wait, credentials, ctx.out);
  return kExitOk;
}

int CmdBrowse(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {{"--json", false}}, 2, 2);
  Admin admin(ctx.home, ResolveQueueManager(ctx.home, args.positional[0]));
  const std::string& queue = args.positional[1];
  if (!admin.FindQueue(queue)) throw ToolError("queue '" + queue + "' does not exist");
  for (const StoredMessage& message : admin.Browse(queue)) {
    // With --json each message is one JSON object on its own line. Otherwise the raw body is
    // printed followed by a line feed, so a body that contains line feeds spans several lines.
    if (args.Has("--json")) {
      ctx.out << MessageToJson(message) << '\n';
    } else {
      ctx.out << message.body << '\n';
    }
  }
  return kExitOk;
}

int CmdDepth(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {}, 2, 2);
  Admin admin(ctx.home, ResolveQueueManager(ctx.home, args.positional[0]));
  const std::string& queue = args.positional[1];
  if (!admin.FindQueue(queue)) throw ToolError("queue '" + queue + "' does not exist");
  ctx.out << admin.CurrentDepth(queue) << '\n';
  return kExitOk;
}

int CmdStop(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {}, 1, 1);
  const std::string qmname = ResolveQueueManager(ctx.home, args.positional[0]);
  Admin admin(ctx.home, qmname);
  // Stop returns how many programs are still connected. 0 means the queue manager ended at once;
  // otherwise it is left ending.
  const int connected = admin.Stop();
  if (connected == 0) {
    ctx.out << "Queue manager " << qmname << " ended.\n";
  } else {
    ctx.out << "Queue manager " << qmname << " is ending: " << connected
            << " program(s) still connected; their FAIL_IF_QUIESCING calls fail from now on.\n";
  }
  return kExitOk;
}

int CmdStart(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {}, 1, 1);
  const std::string qmname = ResolveQueueManager(ctx.home, args.positional[0]);
  // A temporary Admin session, which ends at the end of this statement.
  Admin(ctx.home, qmname).Start();
  ctx.out << "Queue manager " << qmname << " started.\n";
  return kExitOk;
}

int CmdBackup(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {}, 2, 2);
  const std::string qmname = ResolveQueueManager(ctx.home, args.positional[0]);
  Admin(ctx.home, qmname).Backup(args.positional[1]);
  ctx.out << "Queue manager " << qmname << " backed up to " << args.positional[1] << ".\n";
  return kExitOk;
}

int CmdTrigger(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(words, {}, 2, 2);
  const std::string qmname = ResolveQueueManager(ctx.home, args.positional[0]);
  const std::string& queue = args.positional[1];
  // Declared outside the block so that the command outlives the Admin session used to build it.
  TriggerCommand command;
  {
    // The session ends before the program starts, so it holds nothing open meanwhile.
    Admin admin(ctx.home, qmname);
    const std::optional<QueueAttributes> q = admin.FindQueue(queue);
    if (!q)
      throw ToolError("queue '" + queue + "' does not exist in queue manager '" + qmname + "'");
    // A PROCESS of only blanks counts as none; find_first_not_of also returns npos for an empty
    // name.
    if (q->process.find_first_not_of(' ') == std::string::npos) {
      throw ToolError("queue '" + queue + "' names no process: set PROCESS(name) on it first");
    }
    const std::optional<ProcessAttributes> p = admin.FindProcess(q->process);
    if (!p) {
      throw ToolError("process '" + q->process + "' named by queue '" + queue + "' does not exist");
    }
    // APPLICID counts as empty when it holds only blanks, tabs or line ends.
    if (p->applicid.find_first_not_of(" \t\r\n") == std::string::npos) {
      throw ToolError("process '" + q->process + "' has no APPLICID: nothing to start");
    }
    TriggerMessageFields fields;
    fields.qname = queue;
    fields.process_name = q->process;
    fields.trigger_data = q->trigdata;
    fields.appl_type = p->appltype;
    fields.appl_id = p->applicid;
    fields.env_data = p->envrdata;
    fields.user_data = p->userdata;
    fields.qmgr_name = qmname;
    try {
      command = BuildTriggerCommand(p->applicid, p->envrdata, BuildTriggerMessage(fields));
    } catch (const std::runtime_error& e) {
      // Errors from building the trigger message or the command are rethrown with the process's
      // name, so the one-line report says which definition to fix.
      throw ToolError("process '" + q->process + "': " + e.what());
    }
  }
  // Flushing both streams before the program starts keeps this process's buffered output ahead of
  // the program's own output on a shared terminal or pipe.
  ctx.out.flush();
  std::cout.flush();
  // The program's exit status becomes the tool's status. CouldNotRun separates the shell's own
  // failure to run the script from a status the program returned.
  const int status = *WaitForExit(StartTriggerCommand(command));
  if (CouldNotRun(status)) {
    throw ToolError("cannot start the program of queue '" + queue + "': the shell could not run " +
                    command.script + " (status " + std::to_string(status) + ")");
  }
  return status;
}

int CmdTriggerMonitor(const std::vector<std::string>& words, Context& ctx) {
  const ParsedArgs args = ParseArgs(
      words,
      {{"--initq", true}, {"--verbose", false}, {"--user", true}, {"--password-stdin", false}}, 1,
      1);
  const std::string qmname = ResolveQueueManager(ctx.home, args.positional[0]);
  const std::string initq = args.Value("--initq").value_or(kDefaultInitiationQueue);
  // "--initq=" gives an empty value, which is refused here. Without the option the default
  // initiation queue is used.
  if (initq.empty()) throw UsageError("--initq needs a queue name");
  // Credentials are read before any queue-manager access, so a bad --user or --password-stdin
  // fails first.
  const std::optional<Credentials> credentials = ReadCredentials(args, ctx.in);
  // Named errors for a queue manager or queue that is not there, before any MQI call.
  Admin admin(ctx.home, qmname);
  if (!admin.FindQueue(initq)) {
    throw ToolError("initiation queue '" + initq + "' does not exist in queue manager '" + qmname +
                    "'");
  }
  // Blocks until a stop request or until the queue manager stops; its return value is the tool's
  // exit status.
  return RunTriggerMonitor(ctx.home, qmname, initq, credentials, args.Has("--verbose"), ctx.out,
                           ctx.err);
}

// One row of the command table: the name matched against the command word, the usage and summary
// for help and errors, the handler, and the status for a usage error.
struct Command {
  const char* name;
  const char* usage;  // after "qmlite [--home DIR] "
  const char* summary;
  int (*run)(const std::vector<std::string>&, Context&);
  // mqsc sets this to kMqscNotRun, so a bad mqsc command line ends with runmqsc's "none could run"
  // status.
  int usage_status = kExitUsage;  // for a command line it cannot use
};

// The order of the rows is the order of the help. RunTool looks commands up by exact name.
constexpr Command kCommands[] = {
    {"create", "create QM [--default] [--user USER --password-stdin]",
     "create a queue manager (password: first line of stdin)", CmdCreate},
    {"delete", "delete QM", "delete a queue manager and its messages", CmdDelete},
    {"list", "list", "list the queue managers (default, stopped)", CmdList},
    {"stop", "stop QM",
     "end a queue manager as endmqm -c does: FAIL_IF_QUIESCING calls fail, connects are refused",
     CmdStop},
    {"start", "start QM", "make a stopped queue manager available again", CmdStart},
    {"backup", "backup QM FILE", "write a consistent copy of the queue manager's store to FILE",
     CmdBackup},
    {"mqsc", "mqsc [-e] QM [COMMAND]",
     "run MQSC commands from stdin, or the one given, and answer as runmqsc does (-e: no echo; "
     "exit status 0, 10 when a command failed, 20 when none could run)",
     CmdMqsc, kMqscNotRun},
    {"put",
     "put QM QUEUE [--file PATH]... [--ccsid N] [--format NAME] [--priority N] "
     "[--expiry TENTHS] [--backout-count N]",
     "put each file, or each stdin line, as one message (default MQSTR, CCSID 1208, the "
     "queue's DEFPRTY, no expiry)",
     CmdPut},
    {"get", "get QM QUEUE [--wait SECS] [--user USER --password-stdin]",
     "get messages until the queue is empty, printing each body", CmdGet},
    {"browse", "browse QM QUEUE [--json]", "show the messages, leaving them in place", CmdBrowse},
    {"depth", "depth QM QUEUE",
     "print the queue's CURDEPTH (committed messages and uncommitted puts, less uncommitted "
     "gets)",
     CmdDepth},
    {"trigger", "trigger QM QUEUE",
     "start the queue's process once with a trigger message, as the trigger monitor does",
     CmdTrigger},
    {"trigger-monitor",
     "trigger-monitor QM [--initq NAME] [--verbose] [--user USER --password-stdin]",
     "get trigger messages (default SYSTEM.DEFAULT.INITIATION.QUEUE) and start their programs, "
     "as runmqtrm does, until " QMLITE_STOP_REQUEST " or the queue manager stops; a line per "
     "start (--verbose: the whole command, the MQTMC2 in it)",
     CmdTriggerMonitor},
};

void PrintHelp(std::ostream& out) {
  out << "usage: " << kGlobalUsage << "\n\n"
      << "qmlite administers qmlite queue managers (home: --home DIR, else $QMLITE_HOME, "
         "else " QMLITE_DEFAULT_HOME ").\n\ncommands:\n";
  for (const Command& c : kCommands) {
    out << "  qmlite " << c.usage << "\n      " << c.summary << '\n';
  }
}

// Writes one line to err and returns the status, for RunTool to return directly.
int UsageFailure(std::ostream& err, const std::string& message, const std::string& usage,
                 int status = kExitUsage) {
  err << "qmlite: " << message << "; usage: qmlite [--home DIR] " << usage << '\n';
  return status;
}

}  // namespace

int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err) {
  std::size_t next = 0;
  std::string home_option;
  bool home_given = false;
  // Only words before the command that start with "--" are global options. The first other word is
  // taken as the command name.
  while (next < args.size() && args[next].compare(0, 2, "--") == 0) {
    const std::string& word = args[next];
    if (word == "--help" || word == "-h") {
      PrintHelp(out);
      return kExitOk;
    }
    // Accepts both "--home DIR" and "--home=DIR"; an empty directory in either form is a usage
    // error. If --home is repeated, the last one wins.
    if (word == "--home" || word.compare(0, 7, "--home=") == 0) {
      if (word == "--home") {
        if (next + 1 >= args.size())
          return UsageFailure(err, "--home needs a directory", "COMMAND ...");
        home_option = args[++next];
      } else {
        home_option = word.substr(7);
      }
      if (home_option.empty()) return UsageFailure(err, "--home needs a directory", "COMMAND ...");
      home_given = true;
      ++next;
      continue;
    }
    return UsageFailure(err, "unknown option " + word, "COMMAND ...");
  }
  if (next >= args.size()) {
    return UsageFailure(err, "no command given (try qmlite --help)", "COMMAND ...");
  }
  const std::string& name = args[next];
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (name == c.name) command = &c;
  }
  // "help" is not in kCommands, so it is checked here, before an unknown name is refused.
  if (name == "help") {
    PrintHelp(out);
    return kExitOk;
  }
  if (command == nullptr) {
    return UsageFailure(err, "unknown command '" + name + "' (try qmlite --help)", "COMMAND ...");
  }
  // The words after the command name go to the handler unchanged.
  const std::vector<std::string> words(args.begin() + static_cast<long>(next) + 1, args.end());
  // Any "--help" or "-h" after the command prints only that command's usage and runs nothing, even
  // where it stands as an option's value.
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      out << "usage: qmlite [--home DIR] " << command->usage << '\n';
      return kExitOk;
    }
  }
  try {
    // ResolveHome runs inside the try block, so its failure becomes a "qmlite: ..." line. Without
    // --home it is given an empty string.
    Context ctx{ResolveHome(home_given ? home_option : std::string()), in, out, err};
    if (home_given) {
      // MQI calls and triggered programs find the same home through the environment.
      ctx.home = AbsolutePath(ctx.home);
      SetHomeVariable(ctx.home);
    }
    const int status = command->run(words, ctx);
    // Flushing and then checking the stream turns a failed write, such as to a closed pipe, into
    // status 1 instead of success.
    out.flush();
    if (!out) {
      err << "qmlite: cannot write to standard output\n";
      return kExitFailure;
    }
    return status;
  } catch (const UsageError& e) {
    // command is non-null here, because every path that leaves it null has already returned.
    return UsageFailure(err, e.what(), command->usage, command->usage_status);
  } catch (const std::exception& e) {
    // AdminError, MqscError, MqiError, LaunchError, ToolError: all ready to show.
    err << "qmlite: " << e.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace qmlite
