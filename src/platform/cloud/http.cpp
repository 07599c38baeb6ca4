// libcurl is loaded with dlopen on the first request: linking it would load its 27 libraries
// (TLS, HTTP/2, Kerberos, LDAP, ...) into every start of the app, which costs the start screen
// more than 10 ms although most runs never make a request.
#define CURL_DISABLE_TYPECHECK
#include "platform/cloud/http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>

namespace vitrine::cloud::detail {
namespace {

struct Curl {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_easy_strerror) strerror = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFree = nullptr;
  decltype(&curl_version_info) versionInfo = nullptr;
  bool ok = false;
};

// The first call loads it; the storage client makes that call on the main thread before any
// worker or check can get here (LoadHttpLibrary).
const Curl& Library() {
  static Curl curl = [] {
    Curl c;
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn) ok = false;
    };
    get(c.globalInit, "curl_global_init");
    get(c.easyInit, "curl_easy_init");
    get(c.setopt, "curl_easy_setopt");
    get(c.perform, "curl_easy_perform");
    get(c.getinfo, "curl_easy_getinfo");
    get(c.strerror, "curl_easy_strerror");
    get(c.cleanup, "curl_easy_cleanup");
    get(c.slistAppend, "curl_slist_append");
    get(c.slistFree, "curl_slist_free_all");
    get(c.versionInfo, "curl_version_info");
    c.ok = ok && c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    // Never unloaded: its TLS library keeps state for the life of the process.
    return c;
  }();
  return curl;
}

// libcurl's progress callback: a non-zero return aborts the transfer.
int StopRequested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

bool LoadHttpLibrary() { return Library().ok; }

namespace {

HeadAnswer BlockingHead(const std::string& url, const std::map<std::string, std::string>& headers,
                        long connectTimeoutMs, long totalTimeoutMs, const std::atomic<bool>* stop) {
  HeadAnswer answer;
  const Curl& c = Library();
  if (!c.ok) {
    answer.problem = "the HTTP library (libcurl) could not be loaded";
    return answer;
  }
  CURL* curl = c.easyInit();
  if (!curl) {
    answer.problem = "the HTTP stack could not start a request";
    return answer;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    if (name == "host") continue;  // libcurl sends the URL's own host
    list = c.slistAppend(list, (name + ": " + value).c_str());
  }
  c.setopt(curl, CURLOPT_URL, url.c_str());
  c.setopt(curl, CURLOPT_NOBODY, 1L);
  c.setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
  c.setopt(curl, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
  c.setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  c.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c.setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (stop) {
    c.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopRequested);
    c.setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
  }
  if (list) c.setopt(curl, CURLOPT_HTTPHEADER, list);
  CURLcode code = c.perform(curl);
  if (code == CURLE_OK) {
    answer.reached = true;
    c.getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    answer.stopped = code == CURLE_ABORTED_BY_CALLBACK;
    // libcurl's own text: it names the failure, not the address.
    answer.problem = c.strerror(code);
  }
  c.slistFree(list);
  c.cleanup(curl);
  return answer;
}

}  // namespace

void Head(HeadRequest request, std::function<void(const HeadAnswer&)> done) {
  done(BlockingHead(request.url, request.headers, request.connectTimeoutMs, request.totalTimeoutMs, request.stop));
}

void AbortHeads(const std::atomic<bool>*) {}

std::string SignedRequestsRefusal() { return ""; }

bool HttpSupports(const std::string& protocol) {
  const Curl& c = Library();
  if (!c.ok) return false;
  const curl_version_info_data* info = c.versionInfo(CURLVERSION_NOW);
  if (!info || !info->protocols) return false;
  for (const char* const* p = info->protocols; *p; ++p)
    if (protocol == *p) return true;
  return false;
}

std::string DefaultCaLocation() {
  const Curl& c = Library();
  std::string where;
  if (!c.ok) return where;
  if (CURL* curl = c.easyInit()) {
    char* path = nullptr;
    if (c.getinfo(curl, CURLINFO_CAINFO, &path) == CURLE_OK && path) where = path;
    if (where.empty() && c.getinfo(curl, CURLINFO_CAPATH, &path) == CURLE_OK && path) where = path;
    c.cleanup(curl);
  }
  return where;
}

bool HasCertificates() {
  std::string ca = DefaultCaLocation();
  std::error_code ec;
  return !ca.empty() && std::filesystem::exists(ca, ec) && ::access(ca.c_str(), R_OK) == 0;
}

std::string HttpMissingReason() {
  return "the HTTP library (libcurl) cannot be loaded or cannot serve this scheme";
}

}  // namespace vitrine::cloud::detail
