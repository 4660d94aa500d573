// The temporary qmlite home, driven through the qmlite tool binary.
#include "support/qmlite_home.h"

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace vantrel::test {
namespace {

// Runs the qmlite tool as a child process against a temporary home directory and turns its output
// into test values. Env builds the child's whole environment, and both Tool and RunTool put
// "--home" and the home path ahead of the caller's arguments. Tool throws unless the tool exits
// with status 0 and returns its standard output, while RunTool hands back the raw ProcessResult so
// a test can inspect failures. Put, Browse and Depth wrap single tool commands. LogLines and
// HasWord are text helpers for checking a child's output.
std::string DecodeBase64(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    // Padding ends decoding, and characters outside the alphabet, such as line breaks, are skipped
    // without affecting the bit count.
    if (c == '=') break;
    std::size_t index = kAlphabet.find(c);
    if (index == std::string::npos) continue;
    value = (value << 6) | static_cast<unsigned>(index);
    bits += 6;
    // Each character adds 6 bits, and a byte is emitted whenever 8 are pending, so four characters
    // (24 bits) give three bytes and leftover bits below 8 are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

// A missing member and a member of the wrong type both read as "", so a test cannot tell them
// apart from an empty string.
std::string Text(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return "";
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Gives -1 when the member is absent or not an int, which BrowsedMessage then carries as its
// value.
int Number(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsInt()) return -1;
  return it->value.GetInt();
}

}  // namespace

// QMLITE_BINARY names the tool at the top of the build folder. While that place is taken
// by qmlite/'s own build folder, the build puts the tool in bin/ beside it.
std::string QmliteToolPath() {
  struct stat info {};
  if (::stat(QMLITE_BINARY, &info) == 0 && S_ISREG(info.st_mode)) return QMLITE_BINARY;
  std::string path = QMLITE_BINARY;
  // Swaps the last path part for "bin/qmlite", so ".../build/qmlite" becomes
  // ".../build/bin/qmlite"; this path is returned without checking that it exists.
  return path.substr(0, path.rfind('/')) + "/bin/qmlite";
}

QmliteHome::QmliteHome() : dir_("qmlite-home") {}

std::map<std::string, std::optional<std::string>> QmliteHome::Env(
    const std::map<std::string, std::optional<std::string>>& extra) const {
  std::map<std::string, std::optional<std::string>> env = extra;
  // Always overrides any QMLITE_HOME in `extra`, so every child sees this home.
  env["QMLITE_HOME"] = path();
  // Leaves QMLITE_FAIL absent unless the caller mentioned it, so a value set in the tests' shell
  // cannot reach the tool.
  if (env.find("QMLITE_FAIL") == env.end()) env["QMLITE_FAIL"] = std::nullopt;
  return env;
}

std::string QmliteHome::Tool(const std::vector<std::string>& args,
                             const std::optional<std::string>& stdin_text,
                             std::chrono::milliseconds timeout) {
  ProcessSpec request;
  // The home option comes before the command words, and argv[0] stays "qmlite" while the file run
  // is the resolved path.
  request.argv = {"qmlite", "--home", path()};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.program = QmliteToolPath();
  request.env = Env();
  request.stdin_text = stdin_text;
  request.timeout = timeout;
  ProcessResult result = RunProcess(request);
  // A signal, a time-out or a start failure counts as failure just like a nonzero exit, and the
  // message carries the arguments and both captured streams.
  if (!result.exited || result.exit_status != 0) {
    std::string words;
    for (const std::string& arg : args) words += " " + arg;
    throw std::runtime_error("qmlite" + words + " failed: " + result.Describe());
  }
  return result.out;
}

ProcessResult QmliteHome::RunTool(const std::vector<std::string>& args,
                                  const std::map<std::string, std::optional<std::string>>& env,
                                  std::chrono::milliseconds timeout,
                                  const std::optional<std::string>& stdin_text) const {
  ProcessSpec request;
  request.argv = {"qmlite", "--home", path()};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.program = QmliteToolPath();
  request.env = Env(env);
  request.timeout = timeout;
  request.stdin_text = stdin_text;
  return RunProcess(request);
}

void QmliteHome::CreateQueueManager(const std::string& qm, const std::string& user,
                                    const std::string& password) {
  if (user.empty()) {
    Tool({"create", qm});
  } else {
    // The password is supplied on standard input with a trailing line feed rather than on the
    // command line.
    Tool({"create", qm, "--user", user, "--password-stdin"}, password + "\n");
  }
}

std::string QmliteHome::Mqsc(const std::string& qm, const std::string& command) {
  return Tool({"mqsc", qm, command});
}

void QmliteHome::Put(const std::string& qm, const std::string& queue,
                     const std::vector<std::string>& bodies, int backout_count,
                     const std::vector<std::string>& extra_args) {
  // With no bodies the tool is not run at all, even when `extra_args` is given.
  if (bodies.empty()) return;
  std::vector<std::string> args = {"put", qm, queue};
  for (const std::string& body : bodies) {
    // The `files_` counter keeps names unique across calls on this home, so a later Put writes
    // put-2.msg and never overwrites an earlier file.
    std::string file = dir_.File("put-" + std::to_string(files_++) + ".msg");
    std::ofstream(file, std::ios::binary) << body;
    args.push_back("--file");
    args.push_back(file);
  }
  // A count of 0 leaves the option out and relies on the tool's own default.
  if (backout_count != 0) {
    args.push_back("--backout-count");
    args.push_back(std::to_string(backout_count));
  }
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  Tool(args);
}

std::vector<BrowsedMessage> QmliteHome::Browse(const std::string& qm, const std::string& queue) {
  std::istringstream lines(Tool({"browse", qm, queue, "--json"}));
  std::vector<BrowsedMessage> messages;
  std::string line;
  while (std::getline(lines, line)) {
    // Blank lines are skipped, but any other line that is not a JSON object stops the whole browse
    // with an exception.
    if (line.empty()) continue;
    rapidjson::Document doc;
    doc.Parse(line.c_str(), line.size());
    if (doc.HasParseError() || !doc.IsObject()) {
      throw std::runtime_error("qmlite browse --json printed a line that is not an object: " +
                               line);
    }
    BrowsedMessage m;
    m.msgid = Text(doc, "msgid");
    m.correlid = Text(doc, "correlid");
    m.backout_count = Number(doc, "backout_count");
    m.put_appl_name = Text(doc, "put_appl_name");
    m.user_identifier = Text(doc, "user_identifier");
    m.format = Text(doc, "format");
    m.ccsid = Number(doc, "ccsid");
    m.body = DecodeBase64(Text(doc, "body_base64"));
    messages.push_back(m);
  }
  return messages;
}

long QmliteHome::Depth(const std::string& qm, const std::string& queue) {
  // std::stol skips leading whitespace and ignores trailing text such as the line feed, but throws
  // if the output does not start with a number.
  return std::stol(Tool({"depth", qm, queue}));
}

ProcessResult RunVantrel(const QmliteHome& home, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env,
                         std::chrono::milliseconds timeout) {
  ProcessSpec request;
  request.argv = {"vantrel"};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.program = VANTREL_BINARY;
  request.env = home.Env(env);
  request.timeout = timeout;
  return RunProcess(request);
}

std::vector<std::string> LogLines(const std::string& stream) {
  // Strips a prefix of two digits, slash, two digits, slash, four digits, two spaces, a time with
  // colons and ": ", and only at the start of a line.
  static const std::regex kStamp(R"(^\d\d/\d\d/\d{4}  \d\d:\d\d:\d\d: )");
  std::vector<std::string> lines;
  std::istringstream in(stream);
  std::string line;
  while (std::getline(in, line)) lines.push_back(std::regex_replace(line, kStamp, ""));
  return lines;
}

// Words are split only on whitespace, so "ready," does not match "ready".
bool HasWord(const std::string& text, const std::string& word) {
  std::istringstream words(text);
  std::string each;
  while (words >> each) {
    if (each == word) return true;
  }
  return false;
}

}  // namespace vantrel::test
