// The two files that shape the requests to the listener, read and checked at start-up so
// that a mistake in them ends the run before any message is got: the header file (-H),
// whose lines go with every post and may hold secrets, and the CA file (-A).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel {

// A header or CA file that cannot be used; what() says why, for the log and the exit
// message. It never holds a header's value.
class ListenerFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The header lines of `path`, as "Name: value" with the value's surrounding blanks
// removed: one header a line; blank lines and lines whose first non-blank character is
// '#' are skipped; a line end may be CR LF. Throws ListenerFileError for a file that
// cannot be read or is not a regular file, one that its owner's group or others may
// read, write or run (POSIX; on Windows its ACL is the user's to set), a line that is not
// a header (a name of token characters, ':', a value of visible characters, blanks and
// tabs, not empty), and a header that describes the body, which the program sets itself:
// Content-type, Content-Length, Transfer-Encoding.
std::vector<std::string> ReadHeaderFile(const std::string& path);

// The name of a header line that ReadHeaderFile returned.
std::string HeaderName(const std::string& line);

// Throws ListenerFileError unless `path` is a regular file that can be read and holds at
// least one PEM certificate ("-----BEGIN CERTIFICATE-----").
void CheckCAFile(const std::string& path);

}  // namespace vantrel
