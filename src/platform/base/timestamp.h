#pragma once
// A moment in UTC as one compact text, "YYYYMMDDTHHMMSSZ": the date form of request signing
// and the suffix of a damaged file set aside.
//
//   UtcTimestamp(1369353600);   // "20130524T000000Z"
//   UtcTimestampNow();
#include <cstdint>
#include <string>

namespace vitrine {

std::string UtcTimestamp(std::int64_t unixSeconds);
std::string UtcTimestampNow();

}  // namespace vitrine
