// HTTP in the browser build: not there yet (fetch comes with the browser's storage backend).
// Every HEAD answers that nothing was reached and why, so a look-up faults with that reason.
#include "platform/cloud/http.h"

namespace vitrine::cloud::detail {

namespace {
const char* kNotYet = "HTTP requests are not available in the browser build yet";
}  // namespace

bool LoadHttpLibrary() { return false; }

HeadAnswer Head(const std::string&, const std::map<std::string, std::string>&, long, long,
                const std::atomic<bool>*) {
  HeadAnswer a;
  a.problem = kNotYet;
  return a;
}

bool HttpSupports(const std::string&) { return false; }
std::string DefaultCaLocation() { return ""; }
std::string HttpMissingReason() { return kNotYet; }

}  // namespace vitrine::cloud::detail
