// The help text and usage line: exact text at three widths (the layout of argparse's
// formatter), the wrapping rules of the usage line, and the invocation name in it.
#include "startup/help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// Expected help at width 78. Continuation lines of the usage start at column 15, under the first
// option, because "usage: vantrel " is 7 + 7 + 1 characters. The option help starts at column 18,
// two blanks after "  -w GetWaitSecs", which is the longest option.
constexpr char kHelp78[] =
    R"(usage: vantrel [-h] [-l LogFile] [-m QMName] [-q QName] [-u LstrURL]
               [-H HeaderFile] [-A CAFile] [-b] [-B] [-U UserId] [-P Password]
               [-v] [-p] [-w GetWaitSecs] [-c CmitMsgs] [-C CmitBytes]

Get messages from an IBM MQ Queue, and post to an HTTP Listener. This
application can also be run as a triggered application in which case you put
the parameters shown in the PROCESS object USERDATA field and/or the triggered
QLOCAL object TRIGDATA field.

optional arguments:
  -h, --help      show this help message and exit
  -l LogFile      File to write logging information to
  -m QMName       Queue Manager Name (not needed when triggered)
  -q QName        Queue Name (not needed when triggered)
  -u LstrURL      URL of HTTP(S) Listener
  -H HeaderFile   File of HTTP headers to send with every post
  -A CAFile       PEM file of the CAs that verify the HTTPS Listener
  -b              Use Elastic bulk format
  -B              Post each batch as one bulk request (with -b)
  -U UserId       UserId for connect to queue manager
  -P Password     Password for connect to queue manager
  -v              Verbose output
  -p              Output the message content
  -w GetWaitSecs  Wait for more messages (seconds)
  -c CmitMsgs     Commit after this many messages
  -C CmitBytes    Commit after this many bytes

Build Date: Dec 12 2021
)";

// At width 40 the help column is still 18, since 40 less 20 is above 18. Lines may reach the width
// itself: "  -h, --help      show this help message" is exactly 40 characters, so "and" moves to
// the next line.
constexpr char kHelp40[] = R"(usage: vantrel [-h] [-l LogFile]
               [-m QMName] [-q QName]
               [-u LstrURL]
               [-H HeaderFile]
               [-A CAFile] [-b] [-B]
               [-U UserId] [-P Password]
               [-v] [-p]
               [-w GetWaitSecs]
               [-c CmitMsgs]
               [-C CmitBytes]

Get messages from an IBM MQ Queue, and
post to an HTTP Listener. This
application can also be run as a
triggered application in which case you
put the parameters shown in the PROCESS
object USERDATA field and/or the
triggered QLOCAL object TRIGDATA field.

optional arguments:
  -h, --help      show this help message
                  and exit
  -l LogFile      File to write logging
                  information to
  -m QMName       Queue Manager Name
                  (not needed when
                  triggered)
  -q QName        Queue Name (not needed
                  when triggered)
  -u LstrURL      URL of HTTP(S)
                  Listener
  -H HeaderFile   File of HTTP headers
                  to send with every
                  post
  -A CAFile       PEM file of the CAs
                  that verify the HTTPS
                  Listener
  -b              Use Elastic bulk
                  format
  -B              Post each batch as one
                  bulk request (with -b)
  -U UserId       UserId for connect to
                  queue manager
  -P Password     Password for connect
                  to queue manager
  -v              Verbose output
  -p              Output the message
                  content
  -w GetWaitSecs  Wait for more messages
                  (seconds)
  -c CmitMsgs     Commit after this many
                  messages
  -C CmitBytes    Commit after this many
                  bytes

Build Date: Dec 12 2021
)";

// At width 30 the help column falls to 10 (30 less 20). An option wider than 8 columns, such as "
// -h, --help" at 12, stands alone, with its help indented 10 below it. "  -b" still fits. The
// usage line "[-w GetWaitSecs]" is 15 + 16 = 31 characters, one over the width, because a single
// option is never split.
constexpr char kHelp30[] = R"(usage: vantrel [-h]
               [-l LogFile]
               [-m QMName]
               [-q QName]
               [-u LstrURL]
               [-H HeaderFile]
               [-A CAFile]
               [-b] [-B]
               [-U UserId]
               [-P Password]
               [-v] [-p]
               [-w GetWaitSecs]
               [-c CmitMsgs]
               [-C CmitBytes]

Get messages from an IBM MQ
Queue, and post to an HTTP
Listener. This application can
also be run as a triggered
application in which case you
put the parameters shown in
the PROCESS object USERDATA
field and/or the triggered
QLOCAL object TRIGDATA field.

optional arguments:
  -h, --help
          show this help
          message and exit
  -l LogFile
          File to write
          logging information
          to
  -m QMName
          Queue Manager Name
          (not needed when
          triggered)
  -q QName
          Queue Name (not
          needed when
          triggered)
  -u LstrURL
          URL of HTTP(S)
          Listener
  -H HeaderFile
          File of HTTP headers
          to send with every
          post
  -A CAFile
          PEM file of the CAs
          that verify the
          HTTPS Listener
  -b      Use Elastic bulk
          format
  -B      Post each batch as
          one bulk request
          (with -b)
  -U UserId
          UserId for connect
          to queue manager
  -P Password
          Password for connect
          to queue manager
  -v      Verbose output
  -p      Output the message
          content
  -w GetWaitSecs
          Wait for more
          messages (seconds)
  -c CmitMsgs
          Commit after this
          many messages
  -C CmitBytes
          Commit after this
          many bytes

Build Date: Dec 12 2021
)";

// Whole-text comparison, so any change to the wrapping, the indents, the blank lines or the
// description shows up at all three widths.
TEST(HelpTest, ExactTextAtSeveralWidths) {
  EXPECT_EQ(FormatHelp("vantrel", 78), kHelp78);
  EXPECT_EQ(FormatHelp("vantrel", 40), kHelp40);
  EXPECT_EQ(FormatHelp("vantrel", 30), kHelp30);
}

TEST(HelpTest, UsageFitsOnOneLineWhenWideEnough) {
  const std::string one_line =
      "usage: vantrel [-h] [-l LogFile] [-m QMName] [-q QName] [-u LstrURL] [-H HeaderFile] "
      "[-A CAFile] [-b] [-B] [-U UserId] [-P Password] [-v] [-p] [-w GetWaitSecs] [-c CmitMsgs] "
      "[-C CmitBytes]\n";
  // The width counts characters up to the newline and is inclusive. A width equal to the line's
  // length keeps the usage on one line, and one less forces a break.
  EXPECT_EQ(FormatUsage("vantrel", static_cast<int>(one_line.size()) - 1), one_line);
  EXPECT_NE(FormatUsage("vantrel", static_cast<int>(one_line.size()) - 2), one_line);
  // At a wide width the full help begins with the same unwrapped usage line.
  EXPECT_EQ(FormatHelp("vantrel", 200).substr(0, one_line.size()), one_line);
}

TEST(HelpTest, UsageBreaksBetweenOptionsUnderTheFirstOption) {
  // The three names cover a one-letter name and one so long that the indent alone passes the
  // narrow widths.
  for (const std::string prog : {"vantrel", "b", "a-rather-long-program-name"}) {
    for (int width : {20, 35, 50, 60, 78, 100}) {
      SCOPED_TRACE(prog + " at " + std::to_string(width));
      std::string usage = FormatUsage(prog, width);
      ASSERT_EQ(usage.back(), '\n');
      std::istringstream lines(usage);
      std::string line;
      std::getline(lines, line);
      // The first line holds the name, and [-h] unless even that would not fit.
      ASSERT_TRUE(line == "usage: " + prog || line.rfind("usage: " + prog + " [-h]", 0) == 0)
          << line;
      // The indent is the length of "usage: ", then the name, then one blank. For "vantrel" that
      // is 15, as in kHelp78.
      const std::string indent(7 + prog.size() + 1, ' ');
      std::string rebuilt = line;
      while (std::getline(lines, line)) {
        // Every continuation line starts at the indent with an option's bracket, which proves
        // breaks fall only between options.
        ASSERT_EQ(line.rfind(indent + "[", 0), 0u) << line;
        // A line is wider than the width only when it holds a single option.
        if (static_cast<int>(line.size()) > width) {
          // With no "] [" on the line, it holds exactly one option.
          EXPECT_EQ(line.find("] ["), std::string::npos) << line;
        }
        // The bound is the width, or the indent plus 16 when that is larger. 16 is the length of
        // "[-w GetWaitSecs]", the longest option. For "a-rather-long-program-name" at width 20 the
        // indent is 34, so lines up to 50 are allowed.
        EXPECT_LE(line.size(), std::max<std::size_t>(width, indent.size() + 16)) << line;
        // Joining the continuation lines with single blanks must give back the unwrapped usage.
        // This checks that each option appears once and in order.
        rebuilt += " " + line.substr(indent.size());
      }
      // Every option, in order, each once.
      EXPECT_EQ(rebuilt + "\n", FormatUsage(prog, 1000));
    }
  }
}

TEST(HelpTest, HelpColumnFollowsTheLongestOptionOrTheWidth) {
  // Two blanks right of "  -w GetWaitSecs" (column 18) when there is room; on narrow
  // output the column moves left (width less 20, at least 4) and long options stand on
  // a line of their own.
  const std::vector<std::pair<int, std::size_t>> rows = {{10, 4},  {24, 4},  {30, 10}, {37, 17},
                                                         {38, 18}, {78, 18}, {300, 18}};
  // Per the rows, the column is min(18, max(4, width - 20)): width 30 gives 10, 37 gives 17, and
  // 24 gives 4.
  for (const auto& [width, column] : rows) {
    SCOPED_TRACE(width);
    std::string help = FormatHelp("vantrel", width);
    // "URL of" opens the help for -u and must stay on one line. At width 10 the column is 4, which
    // leaves exactly the 6 characters it needs.
    std::size_t text = help.find("URL of");
    ASSERT_NE(text, std::string::npos);
    // The column is the offset of "URL of" from the character after the preceding newline.
    EXPECT_EQ(text - (help.rfind('\n', text) + 1), column);
  }
}

}  // namespace
}  // namespace vantrel
