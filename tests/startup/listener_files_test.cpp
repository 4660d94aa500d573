// The header file and the CA file as start-up reads them: which files and lines are taken,
// the header lines they give, and the texts of the refusals, which never show a value;
// and both named in the trigger words.
#include "startup/listener_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/startup.h"
#include "startup_test_util.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::TempDir;
using test::WriteFileText;

// This value is written into header lines. Every refusal text is checked so that it never contains
// it.
constexpr char kSecret[] = "c2EagyO6ZUrhjF==";

// The header lines read, or "error: <what()>".
std::vector<std::string> Read(const std::string& path) {
  // Read turns a refusal into a one-element list, so lines and errors compare with a single
  // EXPECT_EQ. Any other exception escapes and fails the test.
  try {
    return ReadHeaderFile(path);
  } catch (const ListenerFileError& error) {
    const std::string text = error.what();
    // This check also covers refusals of lines that hold the value, such as the case with no colon
    // and the case with a control character.
    EXPECT_EQ(text.find(kSecret), std::string::npos) << "a refusal shows a value: " << text;
    return {"error: " + text};
  }
}

TEST(HeaderFileTest, LinesAndRefusals) {
  TempDir dir("vantrel-headers");
  const std::string file = dir.File("headers");
  const std::string key = std::string("Authorization: ApiKey ") + kSecret;
  struct Case {
    const char* name;
    std::string content;
    int mode;
    std::vector<std::string> expected;  // the lines, or one "error: ..." naming `file`
  };
  auto error = [&file](const std::string& why) {
    return std::vector<std::string>{"error: Header file '" + file + "' " + why};
  };
  // Header lines are trimmed, including the CR of a CR LF ending and blanks around the value.
  // Owner-only modes 0600 and 0400 pass, while any group or other bit is refused. Refused line
  // numbers count comment and blank lines too. The reserved-name check ignores case, but the
  // message quotes the name as written.
  const Case cases[] = {
      {"one header", key + "\n", 0600, {key}},
      {"no final line feed, CR LF ends, blanks around the value",
       "X-Opaque-Id:  run-1 \r\n" + key,
       0600,
       {"X-Opaque-Id: run-1", key}},
      {"comments and blank lines are skipped, the same name twice is kept",
       "# the cluster's key\n\n   \n  # indented comment\nX-A: 1\nX-A: 2\n",
       0400,
       {"X-A: 1", "X-A: 2"}},
      {"a value with tabs, quotes and bytes above 127",
       "X-Note: a\t\"b\" \xC3\xA9\n",
       0600,
       {"X-Note: a\t\"b\" \xC3\xA9"}},
      {"an empty file adds nothing", "", 0600, {}},
      {"readable by the group", key + "\n", 0640,
       error("may be read or changed by others (mode 0640): allow its owner alone (chmod 600)")},
      {"writable by others", key + "\n", 0602,
       error("may be read or changed by others (mode 0602): allow its owner alone (chmod 600)")},
      {"no colon", "Authorization ApiKey " + std::string(kSecret) + "\n", 0600,
       error("line 1 is not a header line of the form 'Name: value'")},
      {"a blank before the colon", "X-Opaque-Id : run\n", 0600,
       error("line 1 is not a header line of the form 'Name: value'")},
      {"an empty value, which libcurl would take as removing the header", "Accept:\n", 0600,
       error("line 1 is not a header line of the form 'Name: value'")},
      {"a line that continues the one before", "X-A: 1\n  more\n", 0600,
       error("line 2 is not a header line of the form 'Name: value'")},
      {"an empty name", ": value\n", 0600,
       error("line 1 is not a header line of the form 'Name: value'")},
      {"a control character in the value", "# c\nX-A: a\x01" + std::string(kSecret) + "\n", 0600,
       error("line 2 is not a header line of the form 'Name: value'")},
      {"Content-type is the program's", "X-A: 1\ncontent-TYPE: text/plain\n", 0600,
       error("line 2 sets content-TYPE, which the program sets itself")},
      {"Content-Length", "Content-Length: 5\n", 0600,
       error("line 1 sets Content-Length, which the program sets itself")},
      {"Transfer-Encoding", "Transfer-Encoding: chunked\n", 0600,
       error("line 1 sets Transfer-Encoding, which the program sets itself")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is rewritten for each case with that case's mode, so no case depends on the
    // file left by the one before.
    WriteFileText(file, c.content, c.mode);
    EXPECT_EQ(Read(file), c.expected);
  }
  // A file that cannot be opened is refused with the system's error text after the path.
  EXPECT_EQ(Read(dir.File("missing")),
            std::vector<std::string>{"error: Header file '" + dir.File("missing") +
                                     "' cannot be read: No such file or directory"});
  // A directory path is refused as not a regular file.
  EXPECT_EQ(Read(dir.path()), std::vector<std::string>{"error: Header file '" + dir.path() +
                                                       "' is not a regular file"});
  // HeaderName gives the text before the colon.
  EXPECT_EQ(HeaderName(key), "Authorization");
}

TEST(CAFileTest, APemCertificateIsNeeded) {
  TempDir dir("vantrel-ca");
  const std::string file = dir.File("ca.pem");
  // The CA file is written with 0644, a mode the header file would be refused for.
  WriteFileText(file, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", 0644);
  EXPECT_NO_THROW(CheckCAFile(file));
  WriteFileText(file, "not a certificate\n", 0644);
  try {
    CheckCAFile(file);
    ADD_FAILURE() << "a file without a certificate was taken";
  } catch (const ListenerFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "CA file '" + file + "' holds no PEM certificate (-----BEGIN CERTIFICATE-----)");
  }
  // A missing CA file raises the same error type as a file without a certificate.
  EXPECT_THROW(CheckCAFile(dir.File("missing.pem")), ListenerFileError);
}

// The files come from the trigger words like every option; the header lines are read by
// start-up.
TEST(ListenerFilesTest, NamedInTheTriggerWords) {
  TempDir dir("vantrel-trigger-files");
  WriteFileText(dir.File("h"), "Authorization: Bearer t0k3n\n");
  WriteFileText(dir.File("ca"), "-----BEGIN CERTIFICATE-----\n", 0644);
  std::string program = "vantrel";
  // The options are split across two of the trigger fields, which shows that they are gathered
  // from both.
  std::string tmc =
      test::BuildTmc2({"Q1", "", "-A " + dir.File("ca"), "-u http://h -H " + dir.File("h"), "QM1"});
  // Start-up gets the program name plus one trigger argument, so argc is 2 and argv ends in a null
  // pointer.
  char* argv[] = {program.data(), tmc.data(), nullptr};
  const StartUpResult r = StartUp(2, argv);
  EXPECT_EQ(r.options.headerfile, dir.File("h"));
  // headerLines holds the lines read from the file, which shows start-up read the header file and
  // did not only record its name.
  EXPECT_EQ(r.options.headerLines, std::vector<std::string>{"Authorization: Bearer t0k3n"});
  EXPECT_EQ(r.options.cafile, dir.File("ca"));
}

}  // namespace
}  // namespace vantrel
