#pragma once
// One HEAD request through libcurl, for the storage backends (worker threads only).
#include <map>
#include <string>

namespace vitrine::cloud::detail {

struct HeadAnswer {
  bool reached = false;    // a status came back
  long status = 0;
  bool timedOut = false;
  std::string problem;     // libcurl's reason when nothing came back
};

HeadAnswer Head(const std::string& url, const std::map<std::string, std::string>& headers,
                long connectTimeoutMs, long totalTimeoutMs);

// The protocols libcurl serves ("http", "https") and its default CA bundle or folder.
bool HttpSupports(const std::string& protocol);
std::string DefaultCaLocation();

}  // namespace vitrine::cloud::detail
