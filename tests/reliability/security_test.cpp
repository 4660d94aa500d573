// Security checks: a password given with -P, in the trigger words or at the prompt never
// shows in the log file, standard output or standard error; HTTPS certificates are
// verified (self-signed, expired, wrong host name all fail the post); qmlite keeps its
// files private and its queue-manager names inside the home; qmlite's SQL takes names
// and bodies as parameters, never as SQL text.
#include <dirent.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "reliability/reliability_util.h"
#include "support/http_listener.h"
#include "support/process_runner.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

constexpr char kPassword[] = "Pw-7f3Qz!secret";

// Fills a 732-character blank trigger message and writes each value at its field's offset after
// the eight-character header: queue at 8, trigger data at 104, user data at 556 and queue-manager
// name at 684. Each replace swaps as many characters as the value has, so the length stays 732,
// but a value longer than its field runs into the next. The user-data field holds 684 - 556 = 128
// characters, which is why the caller asserts its words fit in 128.
std::string Tmc2(const std::string& qm, const std::string& queue, const std::string& user_data,
                 const std::string& trigger_data) {
  std::string tmc(732, ' ');
  tmc.replace(0, 8, "TMC    2");
  tmc.replace(8, queue.size(), queue);
  tmc.replace(104, trigger_data.size(), trigger_data);
  tmc.replace(556, user_data.size(), user_data);
  tmc.replace(684, qm.size(), qm);
  return tmc;
}

struct PasswordCase {
  const char* label;
  std::vector<std::string> flags;  // log level and message printing
  bool right_password;
};

// Each of the four cases runs twice: once with -P on the command line, and once with the same
// words as a trigger message's user data. That makes six runs with the right password and two with
// a wrong one. Every stream is searched both for the password given and for the real one.
TEST(Security, PasswordNeverWrittenOut) {
  QmliteHome home;
  home.CreateQueueManager("QM", "appuser", kPassword);
  home.Mqsc("QM", "DEFINE QLOCAL(IN)");
  HttpListener listener;
  const std::vector<PasswordCase> cases = {
      {"warning level", {}, true},
      {"info level", {"-v"}, true},
      {"info level, messages printed", {"-v", "-p"}, true},
      {"wrong password, info level", {"-v", "-p"}, false},
  };
  int delivered = 0;
  for (const PasswordCase& c : cases) {
    for (const bool triggered : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (triggered ? ", in the trigger words" : ", with -P"));
      const std::string log = home.File("vantrel.log");
      // Removed before every run, so the file read back afterwards holds only this run's lines.
      std::remove(log.c_str());
      home.Put("QM", "IN", {"{\"orvexUniqueId\": \"p1\", \"n\": 1}"});
      // The wrong password starts with the real one, so if it were printed, the search for the
      // real password would find it too.
      const std::string password = c.right_password ? kPassword : std::string(kPassword) + "x";
      std::string words =
          "-u " + listener.Url("/pw") + " -U appuser -P '" + password + "' -l " + log + " -w 0";
      for (const std::string& f : c.flags) words += " " + f;
      std::vector<std::string> args;
      if (triggered) {
        ASSERT_LE(words.size(), 128u);
        args.push_back(Tmc2("QM", "IN", words, ""));
      } else {
        args.insert(args.end(), {"-m", "QM", "-q", "IN", "-u", listener.Url("/pw"), "-U", "appuser",
                                 "-P", password, "-l", log, "-w", "0"});
        args.insert(args.end(), c.flags.begin(), c.flags.end());
      }
      ProcessResult run = RunVantrel(home, args);
      if (c.right_password) {
        EXPECT_TRUE(run.exited && run.exit_status == 0) << run.Describe();
        ++delivered;
      } else {
        EXPECT_EQ(ExitMessage(run.err), "Connection Failed") << run.Describe();
        // The refused run leaves the message on IN. This get, with the right password on standard
        // input, takes it off so every run starts with exactly one message.
        home.Tool({"get", "QM", "IN", "--user", "appuser", "--password-stdin"},
                  std::string(kPassword) + "\n");
      }
      const std::string written = ReadFileText(log);
      // At warning level with the right password nothing has to be logged. An empty log is an
      // error only when -v raises the level or a failed connection is logged.
      if (!c.flags.empty() || !c.right_password) {
        EXPECT_FALSE(written.empty()) << "no log lines";
      }
      for (const std::string& stream : {run.out, run.err, written}) {
        EXPECT_EQ(stream.find(password), std::string::npos) << stream;
        EXPECT_EQ(stream.find(kPassword), std::string::npos) << stream;
      }
    }
  }
  // Waits up to five seconds for one request per accepted run, six when every case runs.
  EXPECT_TRUE(
      listener.WaitForRequests(static_cast<std::size_t>(delivered), std::chrono::seconds(5)));
}

// The password reaches vantrel only through the prompt, typed on a pseudo-terminal once the prompt
// text appears. steps_seen of 1 shows the prompt came and was answered.
TEST(Security, PromptedPasswordNeverWrittenOut) {
  QmliteHome home;
  home.CreateQueueManager("QM", "appuser", kPassword);
  home.Mqsc("QM", "DEFINE QLOCAL(IN)");
  home.Put("QM", "IN", {"{\"orvexUniqueId\": \"p1\", \"n\": 1}"});
  HttpListener listener;
  const std::string log = home.File("prompt.log");
  ProcessSpec request;
  request.argv = {"vantrel", "-m", "QM", "-q", "IN", "-u", listener.Url("/pw"), "-U", "appuser",
                  "-v",      "-p", "-l", log,  "-w", "0"};
  request.program = VANTREL_BINARY;
  request.env = home.Env();
  PtyResult result = RunInPty(
      request, {{"Please enter password for user 'appuser': ", std::string(kPassword) + "\n"}});
  ASSERT_EQ(result.steps_seen, 1u) << result.process.Describe();
  EXPECT_TRUE(result.process.exited && result.process.exit_status == 0)
      << result.process.Describe();
  EXPECT_EQ(home.Depth("QM", "IN"), 0) << "the typed password was not the one used";
  const std::string written = ReadFileText(log);
  for (const std::string& stream : {result.process.out, result.process.err, written}) {
    EXPECT_EQ(stream.find(kPassword), std::string::npos) << stream;
  }
}

// --- certificates -------------------------------------------------------------------

template <typename T, void (*Free)(T*)>
struct Deleter {
  // Frees an OpenSSL object with its own free function. The function is passed as a template
  // argument, so the deleter carries no state.
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

struct Issued {
  KeyPtr key;
  CertPtr cert;
};

// A certificate for `cn` with `san`, valid from `from` to `to` seconds from now, signed
// by `issuer` (self-signed when null); a CA certificate when `ca`.
Issued Issue(const std::string& cn, const std::string& san, long from, long to,
             const Issued* issuer, bool ca, long serial) {
  // Every certificate gets a fresh P-256 key. The CA's key, kept in `issuer`, is the one used for
  // signing.
  Issued out{KeyPtr(EVP_EC_gen("P-256")), CertPtr(X509_new())};
  X509* cert = out.cert.get();
  // OpenSSL counts versions from zero, so 2 makes an X.509 version 3 certificate, the version that
  // carries extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Both bounds are offsets in seconds from now, and negative ones lie in the past. For example,
  // -60 to 86400 is valid from a minute ago for one day.
  X509_gmtime_adj(X509_getm_notBefore(cert), from);
  X509_gmtime_adj(X509_getm_notAfter(cert), to);
  X509_set_pubkey(cert, out.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // A self-signed certificate names its own subject as issuer. Otherwise the issuer's subject is
  // copied, so the certificate chains to the CA.
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert.get()) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer->cert.get() : cert, cert, nullptr, nullptr, 0);
  auto add = [&](int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    ASSERT_NE(ext, nullptr) << value;
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  };
  // A CA gets critical basic constraints and the right to sign certificates. A server certificate
  // is marked as no CA and lists the names it serves in its subject alternative name, the field
  // host-name checks read.
  if (ca) {
    add(NID_basic_constraints, "critical,CA:TRUE");
    add(NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add(NID_basic_constraints, "CA:FALSE");
    add(NID_subject_alt_name, san.c_str());
  }
  // Signed with the issuer's key, or with its own when self-signed. A signing failure is recorded,
  // but the certificate is returned all the same.
  EXPECT_NE(X509_sign(cert, issuer ? issuer->key.get() : out.key.get(), EVP_sha256()), 0);
  return out;
}

// Writes the certificate and its unencrypted private key as PEM files named after `name`, in the
// file-pair type the listener takes whether or not a CA signed it.
SelfSignedCertificate Write(const Issued& issued, const std::string& dir, const std::string& name) {
  SelfSignedCertificate files{dir + "/" + name + "-cert.pem", dir + "/" + name + "-key.pem"};
  std::FILE* f = std::fopen(files.cert_file.c_str(), "w");
  PEM_write_X509(f, issued.cert.get());
  std::fclose(f);
  f = std::fopen(files.key_file.c_str(), "w");
  PEM_write_PrivateKey(f, issued.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  return files;
}

constexpr char kCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// Whether a private mount namespace can be made here (root, or a permissive container):
// then a test CA can stand in for the system's CA bundle for one child alone. Otherwise
// says why, for the cases that are then left out.
bool CanReplaceCaBundle(const std::string& ca_file) {
  // sh takes `ca_file` as $0 and bind-mounts it over the bundle inside a new mount namespace. The
  // mount exists only in that namespace, which ends when sh does, so the probe leaves the system's
  // bundle as it was.
  ProcessSpec probe;
  probe.argv = {"unshare", "-m", "sh", "-c", std::string("mount --bind \"$0\" ") + kCaBundle,
                ca_file};
  probe.program = "/usr/bin/unshare";
  probe.env = {{"PATH", kSystemPath}};  // unshare starts sh, and sh mount, by name
  ProcessResult r = RunProcess(probe);
  if (r.exited && r.exit_status == 0) return true;
  std::printf(
      "this machine refuses a private mount namespace, so the cases that need the "
      "test CA are skipped:\n%s\n",
      r.Describe().c_str());
  return false;
}

// `make` builds the server certificate from the test CA. `accepted` says whether the post must go
// through.
struct TlsCase {
  const char* label;
  std::function<Issued(const Issued& ca)> make;
  bool accepted;
};

// Each server certificate is put behind a fresh listener with one message on IN. For the valid
// certificate, vantrel must deliver the message. For the others it must fail the post, send no
// request and leave the message on the queue.
TEST(Security, CertificateVerificationCannotBeBypassed) {
  QmliteHome home;
  home.CreateQueueManager("QM");
  home.Mqsc("QM", "DEFINE QLOCAL(IN)");
  // The bundle comes with ca-certificates, which scripts/install-deps installs; without
  // it every post fails for want of a CA store, which would prove nothing here.
  struct stat bundle {};
  ASSERT_EQ(stat(kCaBundle, &bundle), 0) << kCaBundle << " is missing: install ca-certificates";
  const Issued ca = Issue("Vantrel Test CA", "", -3600, 86400, nullptr, true, 1);
  const std::string ca_file = Write(ca, home.path(), "ca").cert_file;
  // When the probe fails, the four cases labelled with the trusted CA are skipped. Only the
  // self-signed one runs, against the system's own bundle.
  const bool trusted_ca = CanReplaceCaBundle(ca_file);
  const std::vector<TlsCase> cases = {
      {"valid, from the trusted CA",
       [](const Issued& c) {
         return Issue("localhost", "DNS:localhost,IP:127.0.0.1", -60, 86400, &c, false, 2);
       },
       true},
      {"self-signed",
       [](const Issued&) {
         return Issue("localhost", "DNS:localhost,IP:127.0.0.1", -60, 86400, nullptr, false, 3);
       },
       false},
      {"expired, from the trusted CA",
       [](const Issued& c) {
         return Issue("localhost", "DNS:localhost,IP:127.0.0.1", -7 * 86400, -86400, &c, false, 4);
       },
       false},
      {"not yet valid, from the trusted CA",
       [](const Issued& c) {
         return Issue("localhost", "DNS:localhost,IP:127.0.0.1", 86400, 7 * 86400, &c, false, 5);
       },
       false},
      {"wrong host name, from the trusted CA",
       [](const Issued& c) {
         return Issue("other.example", "DNS:other.example,IP:10.9.8.7", -60, 86400, &c, false, 6);
       },
       false},
  };
  int index = 0;
  for (const TlsCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Whether a case needs the CA is read from its label, so any case that signs with the CA must
    // say "trusted CA" in it.
    const bool needs_ca = std::string(c.label).find("trusted CA") != std::string::npos;
    if (needs_ca && !trusted_ca) continue;
    const Issued issued = c.make(ca);
    // The index gives each server its own file names, so no case overwrites another's key and
    // certificate.
    HttpListener listener(Write(issued, home.path(), "server" + std::to_string(index++)));
    home.Put("QM", "IN", {"{\"orvexUniqueId\": \"t1\", \"n\": 1}"});
    const std::vector<std::string> vantrel = {VANTREL_BINARY,       "-m", "QM", "-q", "IN", "-u",
                                              listener.Url("/tls"), "-w", "0",  "-v"};
    std::vector<std::string> args;
    ProcessSpec request;
    // With the test CA, sh gets the CA file as $0 and the rest as $@, binds the file over the
    // bundle and then execs $@, which begins with VANTREL_BINARY. Without it, vantrel runs
    // directly with "vantrel" as argv[0], so the insert below skips the binary path at the front
    // of `vantrel`.
    if (trusted_ca) {
      request.program = "/usr/bin/unshare";
      args = {"unshare",
              "-m",
              "sh",
              "-c",
              std::string("mount --bind \"$0\" ") + kCaBundle + " && exec \"$@\"",
              ca_file};
    } else {
      request.program = VANTREL_BINARY;
      args = {"vantrel"};
    }
    args.insert(args.end(), vantrel.begin() + (trusted_ca ? 0 : 1), vantrel.end());
    request.argv = args;
    request.env = home.Env();
    if (trusted_ca) request.env["PATH"] = kSystemPath;  // unshare starts sh, and sh mount, by name
    ProcessResult run = RunProcess(request);
    listener.Stop();
    if (c.accepted) {
      EXPECT_TRUE(run.exited && run.exit_status == 0) << run.Describe();
      EXPECT_EQ(listener.Requests().size(), 1u);
      EXPECT_EQ(home.Depth("QM", "IN"), 0);
    } else {
      EXPECT_EQ(ExitMessage(run.err), "HTTP Failure") << run.Describe();
      EXPECT_TRUE(run.exited && run.exit_status == 1) << run.Describe();
      EXPECT_TRUE(listener.Requests().empty()) << "a request went over an untrusted connection";
      EXPECT_EQ(home.Depth("QM", "IN"), 1) << "the message must stay on the queue";
      // The refused message is taken off so the next case again starts with exactly one on IN.
      home.Tool({"get", "QM", "IN"});
    }
  }
}

// --- qmlite's files and names -------------------------------------------------------

void Walk(const std::string& dir,
          const std::function<void(const std::string&, const struct stat&)>& f) {
  // Visits every entry below `dir` depth first, calling `f` before descending. lstat reports a
  // symbolic link as itself, so a link is never followed and counts as a non-directory.
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  ASSERT_TRUE(d) << dir;
  while (dirent* e = readdir(d.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    f(path, st);
    if (S_ISDIR(st.st_mode)) Walk(path, f);
  }
}

// Lists the names in `dir`, leaving out every name that starts with a dot, "." and ".." included.
// A directory that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return out;
  while (dirent* e = readdir(d.get())) {
    if (e->d_name[0] != '.') out.push_back(e->d_name);
  }
  return out;
}

TEST(Security, QmliteFilesArePrivateEvenWithAnOpenUmask) {
  TempDir outer("qmlite-perm");
  const std::string home = outer.File("home");  // qmlite makes it
  // With umask 0, files get exactly the modes a program asks for, so the checks below see qmlite's
  // own choice. The umask is per process and children inherit it. It is put back before the first
  // ASSERT, so a failure cannot leave it open for later tests.
  const mode_t old_umask = umask(0);
  auto tool = [&](const std::vector<std::string>& args, const std::string& input = "") {
    ProcessSpec request;
    request.argv = {"qmlite", "--home", home};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.program = QMLITE_BINARY;
    request.stdin_text = input;
    return RunProcess(request);
  };
  ProcessResult created = tool({"create", "QM", "--default"});
  tool({"mqsc", "QM", "DEFINE QLOCAL(IN)"});
  tool({"put", "QM", "IN"}, "{\"orvexUniqueId\": \"f1\"}\n");
  HttpListener listener;
  ProcessSpec run;
  run.argv = {"vantrel", "-m", "QM", "-q", "IN", "-u", listener.Url("/"), "-w", "0"};
  run.program = VANTREL_BINARY;
  run.env = {{"QMLITE_HOME", home}};
  ProcessResult delivered = RunProcess(run);
  umask(old_umask);
  ASSERT_TRUE(created.exited && created.exit_status == 0) << created.Describe();
  ASSERT_TRUE(delivered.exited && delivered.exit_status == 0) << delivered.Describe();

  struct stat st {};
  ASSERT_EQ(stat(home.c_str(), &st), 0);
  // Masking with 07777 keeps the setuid, setgid and sticky bits, so any of those being set also
  // fails.
  EXPECT_EQ(st.st_mode & 07777, 0700u) << "home";
  int files = 0;
  Walk(home, [&](const std::string& path, const struct stat& s) {
    if (S_ISDIR(s.st_mode)) {
      EXPECT_EQ(s.st_mode & 07777, 0700u) << path;
    } else {
      ++files;
      EXPECT_TRUE(S_ISREG(s.st_mode)) << path;
      EXPECT_EQ(s.st_mode & 07777, 0600u) << path;
    }
  });
  // At least one regular file must have been checked, so an empty walk cannot pass.
  EXPECT_GE(files, 1);
}

// Each name is tried as a queue manager to create: traversal, absolute paths, separators, a line
// feed, the empty name, a backslash, a tilde and a leading dot.
TEST(Security, QueueManagerNamesStayInsideTheHome) {
  TempDir outer("qmlite-names");
  const std::string home = outer.File("home");
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  const std::vector<std::string> names = {"../escape", "..",        ".",      "/tmp/abs",
                                          "a/b",       "x/../../y", "QM\n",   "",
                                          "a\\b",      "~root",     ".hidden"};
  for (const std::string& name : names) {
    SCOPED_TRACE("name [" + name + "]");
    ProcessSpec request;
    request.argv = {"qmlite", "--home", home, "create", name};
    request.program = QMLITE_BINARY;
    ProcessResult r = RunProcess(request);
    // Refused, or made as files directly in the home under an escaped name.
    EXPECT_EQ(Entries(outer.path()), std::vector<std::string>{"home"});
    Walk(home, [&](const std::string& path, const struct stat& s) {
      // `inside` is the path relative to the home. For example, "QM/lock" has one slash and
      // passes, while "a/b/c" has two and fails.
      const std::string inside = path.substr(home.size() + 1);
      const std::size_t slash = inside.find('/');
      if (slash != std::string::npos) {
        // Only a lock folder holds files, and only one level down.
        EXPECT_EQ(inside.find('/', slash + 1), std::string::npos) << path;
      }
      EXPECT_FALSE(inside.rfind("..", 0) == 0) << path;
      (void)s;
    });
    // A name that was accepted must show in the listing as given, so an escaped file name still
    // maps back to it.
    if (r.exited && r.exit_status == 0) {
      request.argv = {"qmlite", "--home", home, "list"};
      ProcessResult list = RunProcess(request);
      EXPECT_NE(list.out.find(name), std::string::npos) << list.Describe();
    }
  }
  // The program is refused such names by the queue manager, too.
  HttpListener listener;
  ProcessSpec run;
  run.argv = {"vantrel", "-m", "../never-made", "-q", "IN", "-u", listener.Url("/"), "-w", "0"};
  run.program = VANTREL_BINARY;
  run.env = {{"QMLITE_HOME", home}};
  ProcessResult r = RunProcess(run);
  EXPECT_EQ(ExitMessage(r.err), "Connection Failed") << r.Describe();
  EXPECT_EQ(Entries(outer.path()), std::vector<std::string>{"home"});
}

// --- qmlite's SQL -------------------------------------------------------------------

TEST(Security, SqlTextInNamesAndBodiesIsTakenLiterally) {
  QmliteHome home;
  home.CreateQueueManager("QM");
  // MQSC doubles a quote inside a quoted value, so DESCR must come back with a single quote, as
  // the check below reads it. TRIGDATA carries a double quote and an SQL comment.
  home.Mqsc("QM",
            "DEFINE QLOCAL(IN) DESCR('x''); DROP TABLE messages; --') "
            "TRIGDATA('\"; DELETE FROM queues; --')");
  const std::string body =
      "{\"orvexUniqueId\": \"x'); DROP TABLE messages; --\", \"q\": \"' OR 1=1 --\"}";
  home.Put("QM", "IN", {body});
  const std::string shown = home.Mqsc("QM", "DISPLAY QLOCAL(IN) DESCR TRIGDATA");
  EXPECT_NE(shown.find("DESCR(x'); DROP TABLE messages; --)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"; DELETE FROM queues; --"), std::string::npos) << shown;

  // Names that are SQL text: refused or unknown, and the store is untouched.
  for (const std::string& queue :
       {std::string("X'); DROP TABLE messages; --"), std::string("IN' OR '1'='1"), std::string("%"),
        std::string("*")}) {
    SCOPED_TRACE(queue);
    // Put and depth must both fail, whether the name is refused or simply unknown.
    ProcessResult put = home.RunTool({"put", "QM", queue});
    EXPECT_FALSE(put.exited && put.exit_status == 0) << put.Describe();
    ProcessResult depth = home.RunTool({"depth", "QM", queue});
    EXPECT_FALSE(depth.exited && depth.exit_status == 0) << depth.Describe();
    HttpListener listener;
    ProcessResult run =
        RunVantrel(home, {"-m", "QM", "-q", queue, "-u", listener.Url("/"), "-w", "0"});
    EXPECT_EQ(ExitMessage(run.err), "Queue Open Failed") << run.Describe();
  }
  // The one message on IN is still there, byte for byte. vantrel then delivers it unchanged, so
  // neither the odd names nor the quoted text reached the tables.
  std::vector<BrowsedMessage> messages = home.Browse("QM", "IN");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].body, body);
  HttpListener listener;
  ProcessResult run =
      RunVantrel(home, {"-m", "QM", "-q", "IN", "-u", listener.Url("/"), "-w", "0"});
  EXPECT_TRUE(run.exited && run.exit_status == 0) << run.Describe();
  ASSERT_EQ(listener.Requests().size(), 1u);
  EXPECT_EQ(listener.Requests()[0].body, body);
}

// Every piece of SQL that qmlite builds by joining strings joins only literals and
// constants (kName): a value can reach SQL only through a bound parameter.
TEST(Security, QmliteSqlIsBuiltFromConstantsOnly) {
  const std::string dir = std::string(VANTREL_SOURCE_DIR) + "/qmlite/src";
  // sql_call matches a Statement built from a handle plus more arguments, Exec( calls, and
  // sqlite3_exec or sqlite3_prepare calls. sql_text matches a string literal that starts with an
  // SQL keyword. Lines are scanned one at a time, so a statement spread over several lines is
  // checked line by line.
  const std::regex sql_call(
      R"((Statement\s+\w+\s*\(\s*[\w\*\->\.]+\s*,|Exec\s*\(|sqlite3_(exec|prepare\w*)\s*\())");
  const std::regex sql_text(
      R"("\s*(SELECT|INSERT|UPDATE|DELETE|CREATE|DROP|PRAGMA|BEGIN|COMMIT|ROLLBACK)\b)");
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    std::istringstream lines(ReadFileText(entry.path().string()));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      if (!std::regex_search(line, sql_call) && !std::regex_search(line, sql_text)) continue;
      ++checked;
      // Drop the string literals, then every '+' operand left must be a kName constant,
      // a std::string( literal ) or sql.c_str() of such a string.
      const std::string code = std::regex_replace(line, std::regex(R"("([^"\\]|\\.)*")"), "\"\"");
      // After every literal becomes "", only identifiers following a '+' are checked. For example,
      // "SELECT x FROM " + kTable becomes "" + kTable and passes. "... WHERE name='" + name leaves
      // the operand name, which fails. A '+' before a literal matches no identifier and is
      // skipped.
      if (code.find('+') == std::string::npos) continue;
      std::smatch m;
      std::string rest = code;
      const std::regex operand(R"(\+\s*([A-Za-z_][\w:\.]*))");
      while (std::regex_search(rest, m, operand)) {
        const std::string word = m[1];
        EXPECT_TRUE(std::regex_match(word, std::regex(R"(k[A-Z]\w*|std::string)")))
            << name << ":" << number << ": SQL joined with " << word << "\n"
            << line;
        rest = m.suffix();
      }
    }
  }
  EXPECT_GT(checked, 10) << "the scan found too few SQL statements to be looking at the code";
}

}  // namespace
}  // namespace vantrel::test
