// A temporary directory for one test. It is removed at the end of the test unless the
// test failed: then it is kept and its path printed, so the files can be inspected.
#pragma once

#include <string>

namespace vantrel::test {

class TempDir {
 public:
  // Creates a fresh directory under $TMPDIR (or /tmp) named after `label`.
  explicit TempDir(const std::string& label = "vantrel");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes `text` as the whole file at `path` with the permissions `mode`; throws
// std::runtime_error when it cannot.
void WriteFileText(const std::string& path, const std::string& text, int mode = 0600);
// Whether a file (or directory) exists at `path`.
bool PathExists(const std::string& path);

}  // namespace vantrel::test
