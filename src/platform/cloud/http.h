#pragma once
// One HEAD request, for the storage backends: through libcurl on the desktop (http.cpp), which
// blocks a worker thread; through the page's fetch in the browser build (http_web.cpp), which
// never blocks and answers on the main thread from the page's event loop.
//
// libcurl's process-wide set-up (its TLS library's included) is not safe to run while another
// thread uses or tears down that library: LoadHttpLibrary runs it once, and the storage client
// calls it on the main thread before a worker can make a request.
#include <atomic>
#include <functional>
#include <map>
#include <string>

namespace vitrine::cloud::detail {

struct HeadAnswer {
  bool reached = false;    // a status came back
  long status = 0;
  bool redirected = false;  // a redirect came (not followed) whose status the HTTP stack hides
  bool timedOut = false;
  bool stopped = false;    // aborted through `stop`
  std::string problem;     // libcurl's reason when nothing came back
};

// Loads libcurl and runs its global set-up, once; later calls only report how that went.
bool LoadHttpLibrary();

struct HeadRequest {
  std::string url;
  std::map<std::string, std::string> headers;
  long connectTimeoutMs = 3000;
  long totalTimeoutMs = 8000;
  const std::atomic<bool>* stop = nullptr;  // set: abort (see AbortHeads); must outlive the request
};

// Makes the request and calls `done` once with its answer. libcurl calls it on the calling
// thread before Head returns; fetch calls it later, on the main thread. The path of `url` is
// sent exactly as given (no dot segments removed, nothing re-encoded), so what a signature
// covers is what goes out. Redirects are not followed: a 3xx is the answer. A set `stop`
// aborts the request (libcurl sees it within about a second; fetch when AbortHeads is called)
// and the answer then reads `stopped`.
void Head(HeadRequest request, std::function<void(const HeadAnswer&)> done);

// Aborts at once the requests in flight whose `stop` is this one (it has been set). libcurl
// needs nothing: its transfers poll the flag.
void AbortHeads(const std::atomic<bool>* stop);

// Why this build refuses signed (s3://) requests, in words; "" where it makes them. A page
// would have to hold the keys, and whatever the page holds every visitor can read.
std::string SignedRequestsRefusal();

// The protocols libcurl serves ("http", "https") and its default CA bundle or folder.
bool HttpSupports(const std::string& protocol);
std::string DefaultCaLocation();
// Whether https answers can be verified: libcurl's default CA bundle or folder can be read;
// the browser's certificates always can.
bool HasCertificates();
// What the dependency check says when HttpSupports refuses a scheme.
std::string HttpMissingReason();

}  // namespace vitrine::cloud::detail
