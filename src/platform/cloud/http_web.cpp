// HTTP in the browser build: each HEAD is the page's fetch, which answers in a later turn of
// the page's event loop (on the main thread) and never blocks a frame. Requests in flight are
// kept here by a number the page's side of the request is given; an answer for a number no
// longer here (aborted by AbortHeads) is dropped.
//
// The page cannot tell the connection from the answer, so one timer stands for both timeouts:
// the total one. Redirects are not followed, as on the desktop: the page sees that one came,
// not its status. Signing is refused: an s3:// bucket's keys would be in every visitor's page.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "platform/cloud/http.h"
#include "platform/log/log.h"

namespace vitrine::cloud::detail {

namespace {

// How a fetch ended, as the page reports it to vitrine_head_answered.
enum Outcome : int {
  kAnswered = 0,    // `status` came back
  kRedirected = 1,  // a redirect, not followed
  kTimedOut = 2,    // the total timeout's abort
  kFailed = 3,      // the browser gives no reason (unreachable, refused, not allowed for this origin)
};

struct InFlight {
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const HeadAnswer&)> done;
};

std::map<int, InFlight>& Requests() {
  static auto* requests = new std::map<int, InFlight>();
  return *requests;
}

void Answer(std::function<void(const HeadAnswer&)>& done, const HeadAnswer& answer) {
  // Called from the page's event loop: nothing may escape into it.
  try {
    done(answer);
  } catch (const std::exception& e) {
    log::Error(std::string("storage: exception in a request's answer: ") + e.what());
  } catch (...) {
    log::Error("storage: exception in a request's answer");
  }
}

// Starts the fetch for request `id`; its end calls vitrine_head_answered(id, outcome, status).
// The headers come as alternating names and values joined by '\n' (a header holds no newline:
// signing refuses control characters).
EM_JS(void, vitrine_head_start, (int id, const char* url, const char* headerLines, int totalMs), {
  const address = UTF8ToString(url);
  const lines = UTF8ToString(headerLines);
  const headers = {};
  if (lines.length) {
    const parts = lines.split("\n");
    for (let i = 0; i + 1 < parts.length; i += 2) headers[parts[i]] = parts[i + 1];
  }
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; controller.abort(); }, totalMs);
  const heads = Module.vitrineHeads || (Module.vitrineHeads = new Map());
  heads.set(id, controller);
  const end = (outcome, status) => {
    clearTimeout(timer);
    if (!heads.delete(id)) return;  // aborted from the app: it has its answer already
    _vitrine_head_answered(id, outcome, status);
  };
  fetch(address, { method: "HEAD", headers: headers, redirect: "manual", cache: "no-store",
                   credentials: "omit", signal: controller.signal })
      .then((r) => end(r.type === "opaqueredirect" ? 1 : 0, r.status),
            () => end(timedOut ? 2 : 3, 0));
});

EM_JS(void, vitrine_head_abort, (int id), {
  const heads = Module.vitrineHeads;
  const controller = heads && heads.get(id);
  if (!controller) return;
  heads.delete(id);
  controller.abort();
});

}  // namespace

}  // namespace vitrine::cloud::detail

extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_head_answered(int id, int outcome, int status) {
  using namespace vitrine::cloud::detail;
  auto found = Requests().find(id);
  if (found == Requests().end()) return;
  InFlight request = std::move(found->second);
  Requests().erase(found);
  HeadAnswer answer;
  switch (outcome) {
    case kAnswered:
      answer.reached = true;
      answer.status = status;
      break;
    case kRedirected: answer.redirected = true; break;
    case kTimedOut: answer.timedOut = true; break;
    default:
      answer.problem = "the browser gives no reason: the host is unknown or unreachable, or the server "
                       "does not allow this page's origin (CORS)";
      break;
  }
  // Shut down while the answer was on its way: the look-up is cancelled, as an abort would.
  if (request.stop && request.stop->load()) answer = HeadAnswer{.stopped = true};

  Answer(request.done, answer);
}

namespace vitrine::cloud::detail {

bool LoadHttpLibrary() { return true; }

void Head(HeadRequest request, std::function<void(const HeadAnswer&)> done) {
  static int next = 0;
  if (request.stop && request.stop->load()) {
    HeadAnswer stopped;
    stopped.stopped = true;
    Answer(done, stopped);
    return;
  }
  int id = ++next;
  Requests()[id] = InFlight{request.stop, std::move(done)};
  std::string lines;
  for (const auto& [name, value] : request.headers) {
    if (name == "host") continue;  // the browser sends the address's own host
    if (!lines.empty()) lines += '\n';
    lines += name + '\n' + value;
  }
  long total = request.totalTimeoutMs > 0 ? request.totalTimeoutMs : 1;
  vitrine_head_start(id, request.url.c_str(), lines.c_str(), int(std::min(total, 0x7fffffffL)));
}

void AbortHeads(const std::atomic<bool>* stop) {
  std::map<int, InFlight> aborted;
  for (auto it = Requests().begin(); it != Requests().end();) {
    if (it->second.stop == stop) {
      aborted.insert(Requests().extract(it++));
    } else {
      ++it;
    }
  }
  for (auto& [id, request] : aborted) {
    vitrine_head_abort(id);
    HeadAnswer stopped;
    stopped.stopped = true;
    Answer(request.done, stopped);
  }
}

std::string SignedRequestsRefusal() {
  return "s3:// buckets are refused in the browser: signing needs the keys in the page, and a key "
         "sent to every visitor is no secret (serve the bucket over https, publicly or through "
         "presigned addresses a server makes)";
}

// The page's fetch serves both; certificates are the browser's.
bool HttpSupports(const std::string& protocol) { return protocol == "http" || protocol == "https"; }
std::string DefaultCaLocation() { return ""; }
bool HasCertificates() { return true; }
std::string HttpMissingReason() { return "the page cannot make HTTP requests"; }

}  // namespace vitrine::cloud::detail
