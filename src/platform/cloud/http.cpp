#include "platform/cloud/http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace vitrine::cloud::detail {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HeadAnswer Head(const std::string& url, const std::map<std::string, std::string>& headers,
                long connectTimeoutMs, long totalTimeoutMs) {
  GlobalInit();
  HeadAnswer answer;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.problem = "the HTTP stack could not start a request";
    return answer;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    if (name == "host") continue;  // libcurl sends the URL's own host
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    answer.reached = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    // libcurl's own text: it names the failure, not the address.
    answer.problem = curl_easy_strerror(code);
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return answer;
}

bool HttpSupports(const std::string& protocol) {
  GlobalInit();
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !info->protocols) return false;
  for (const char* const* p = info->protocols; *p; ++p)
    if (protocol == *p) return true;
  return false;
}

std::string DefaultCaLocation() {
  GlobalInit();
  std::string where;
  if (CURL* curl = curl_easy_init()) {
    char* path = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &path) == CURLE_OK && path) where = path;
    if (where.empty() && curl_easy_getinfo(curl, CURLINFO_CAPATH, &path) == CURLE_OK && path) where = path;
    curl_easy_cleanup(curl);
  }
  return where;
}

}  // namespace vitrine::cloud::detail
