#pragma once
// One HEAD request through libcurl, for the storage backends (worker threads only). The
// browser build has its own http_web.cpp behind the same calls.
//
// libcurl's process-wide set-up (its TLS library's included) is not safe to run while another
// thread uses or tears down that library: LoadHttpLibrary runs it once, and the storage client
// calls it on the main thread before a worker can make a request.
#include <atomic>
#include <map>
#include <string>

namespace vitrine::cloud::detail {

struct HeadAnswer {
  bool reached = false;    // a status came back
  long status = 0;
  bool timedOut = false;
  bool stopped = false;    // aborted through `stop`
  std::string problem;     // libcurl's reason when nothing came back
};

// Loads libcurl and runs its global set-up, once; later calls only report how that went.
bool LoadHttpLibrary();

// The path of `url` is sent exactly as given (no dot segments removed, nothing re-encoded), so
// what a signature covers is what goes out. A set `stop` aborts the request within about a
// second; the answer then reads `stopped`.
HeadAnswer Head(const std::string& url, const std::map<std::string, std::string>& headers,
                long connectTimeoutMs, long totalTimeoutMs, const std::atomic<bool>* stop = nullptr);

// The protocols libcurl serves ("http", "https") and its default CA bundle or folder.
bool HttpSupports(const std::string& protocol);
std::string DefaultCaLocation();
// What the dependency check says when HttpSupports refuses a scheme.
std::string HttpMissingReason();

}  // namespace vitrine::cloud::detail
