// The header file and the CA file. Each is read whole through one descriptor, so the
// permissions checked are those of the file read. The texts of the errors name the file
// and the line, never what the line holds.
#include "startup/listener_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/ascii_case.h"

namespace vantrel {
namespace {

#ifdef _WIN32
// O_BINARY stops the C runtime from translating line ends, so the text arrives byte for byte.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
// O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal device from
// becoming the controlling terminal.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
#endif

// Closes the descriptor when it leaves scope, so every throw below releases it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// The whole of `path`; `what` names the file in errors ("Header file", "CA file").
std::string ReadWholeFile(const std::string& path, const std::string& what, bool ownerOnly) {
  auto fail = [&](const std::string& why) -> ListenerFileError {
    return ListenerFileError(what + " '" + path + "' " + why);
  };
  Descriptor file{open(path.c_str(), kOpenFlags)};
  if (file.fd < 0) throw fail(std::string("cannot be read: ") + std::strerror(errno));
  struct stat status {};
  if (fstat(file.fd, &status) != 0) {
    throw fail(std::string("cannot be read: ") + std::strerror(errno));
  }
  // Refuses directories, FIFOs and devices before anything is read from them.
  if (!S_ISREG(status.st_mode)) throw fail("is not a regular file");
#ifndef _WIN32
  // The mask 077 selects the group and other bits. For example, mode 0640 leaves 040, so the file
  // is refused and the error shows "mode 0640".
  if (ownerOnly && (status.st_mode & 077) != 0) {
    char mode[8];
    // The mask 07777 also keeps the setuid, setgid and sticky bits; "%04o" prints at most four
    // digits, which fit the 8-byte buffer.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    throw fail(std::string("may be read or changed by others (mode ") + mode +
               "): allow its owner alone (chmod 600)");
  }
#else
  (void)ownerOnly;
#endif
  std::string text;
  char buffer[4096];
  for (;;) {
    const auto got = read(file.fd, buffer, sizeof buffer);
    if (got < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      throw fail(std::string("cannot be read: ") + std::strerror(errno));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// RFC 9110's tchar: the characters of a header name.
bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // The check for '\0' is needed because strchr finds the string's terminating NUL when asked for
  // '\0'.
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A value's characters: visible ASCII, blank, tab, and bytes above 127 (obs-text).
bool IsValueChar(unsigned char c) { return c == ' ' || c == '\t' || (c >= 0x21 && c != 0x7F); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> ReadHeaderFile(const std::string& path) {
  const std::string text = ReadWholeFile(path, "Header file", true);
  std::vector<std::string> lines;
  std::size_t number = 0;
  // A last line without a line feed is still read, and a file ending in '\n' yields no extra empty
  // line, since start then equals text.size().
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counts every line, skipped ones included, so the numbers in errors match the file as an
    // editor shows it.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    auto fault = [&](const std::string& why) {
      return ListenerFileError("Header file '" + path + "' line " + std::to_string(number) + " " +
                               why);
    };
    // The name runs to the first non-token character, which must be ':'; "Name : v" is refused
    // because the blank ends the name.
    std::size_t colon = 0;
    while (colon < line.size() && IsTokenChar(static_cast<unsigned char>(line[colon]))) ++colon;
    std::size_t valueStart = colon + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart])) ++valueStart;
    std::size_t valueEnd = line.size();
    while (valueEnd > valueStart && IsBlank(line[valueEnd - 1])) --valueEnd;
    // For example, "X-Key:  abc \r" has its CR removed, colon = 5, the value spans columns 8 to
    // 11, and the line becomes "X-Key: abc".
    bool header = colon > 0 && colon < line.size() && line[colon] == ':' && valueEnd > valueStart;
    for (std::size_t i = valueStart; header && i < valueEnd; ++i) {
      header = IsValueChar(static_cast<unsigned char>(line[i]));
    }
    if (!header) throw fault("is not a header line of the form 'Name: value'");
    const std::string name = line.substr(0, colon);
    // The comparison ignores case, so "content-length: 5" is refused too.
    for (const char* own : {"Content-type", "Content-Length", "Transfer-Encoding"}) {
      if (EqualsIgnoringAsciiCase(name, own)) {
        throw fault("sets " + name + ", which the program sets itself");
      }
    }
    lines.push_back(name + ": " + line.substr(valueStart, valueEnd - valueStart));
  }
  return lines;
}

// ':' is not a token character, so the first ':' in a line from ReadHeaderFile always ends its
// name.
std::string HeaderName(const std::string& line) { return line.substr(0, line.find(':')); }

void CheckCAFile(const std::string& path) {
  const std::string text = ReadWholeFile(path, "CA file", false);
  // Only the marker is searched for; the certificate text after it is not examined here.
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    throw ListenerFileError("CA file '" + path +
                            "' holds no PEM certificate (-----BEGIN CERTIFICATE-----)");
  }
}

}  // namespace vantrel
