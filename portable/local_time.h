// A moment in local time, through each platform's thread-safe call (localtime_r, or
// localtime_s on Windows). Below both programs: the run's log (src/) and qmlite's error
// log and trigger monitor stamp their lines with it, and neither tree may include the
// other's files.
#pragma once

#include <ctime>

namespace portable {

inline std::tm LocalTime(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  return local;
}

}  // namespace portable
