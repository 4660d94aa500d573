// The program trigger_launch_test starts. Trailing option pairs "--sleep-ms MS" and
// "--status N" make it wait MS milliseconds first and exit with N (else 0); it writes its
// other arguments to standard output byte for byte, each followed by '|'. It shows what
// a started program receives, on either platform.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  int status = 0;
  int sleep_ms = 0;
  while (argc >= 3) {
    if (std::strcmp(argv[argc - 2], "--status") == 0) {
      status = std::atoi(argv[argc - 1]);
    } else if (std::strcmp(argv[argc - 2], "--sleep-ms") == 0) {
      sleep_ms = std::atoi(argv[argc - 1]);
    } else {
      break;
    }
    argc -= 2;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
  for (int i = 1; i < argc; ++i) {
    std::fwrite(argv[i], 1, std::strlen(argv[i]), stdout);
    std::fputc('|', stdout);
  }
  return std::fflush(stdout) == 0 ? status : 100;
}
