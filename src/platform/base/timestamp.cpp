/*
 * Formats Unix seconds as UTC text through gmtime_r, which fills the caller's own struct instead
 * of a shared static one.
 */
#include "platform/base/timestamp.h"

#include <ctime>

namespace vitrine {

std::string UtcTimestamp(std::int64_t unixSeconds) {
  std::time_t t = std::time_t(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

std::string UtcTimestampNow() { return UtcTimestamp(std::int64_t(std::time(nullptr))); }

}  // namespace vitrine
