// Temporary directories for tests: mkdtemp, kept on failure, removed otherwise.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vantrel::test {

TempDir::TempDir(const std::string& label) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. For example, label "vantrel" gives
  // "/tmp/vantrel-XXXXXX", and mkdtemp rewrites the six X in place; hence the writable
  // NUL-terminated copy.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + label + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory from " + pattern);
  }
  path_ = name.data();
}

TempDir::~TempDir() {
  // Only failures recorded before destruction keep the directory.
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "kept temporary directory %s\n", path_.c_str());
    return;
  }
  // Removal errors are swallowed so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened adds nothing, so the result is empty.
  text << file.rdbuf();
  return text.str();
}

void WriteFileText(const std::string& path, const std::string& text, int mode) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
  }
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    throw std::runtime_error("cannot change the mode of " + path);
  }
}

bool PathExists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a dangling link counts as missing.
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace vantrel::test
