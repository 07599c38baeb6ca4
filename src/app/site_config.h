#pragma once
// The settings a site of the browser build keeps in config.json beside its index.html, for a
// site whose bucket is elsewhere without an address parameter on every link:
//
//   { "bucket": "https://media.example.org/vitrine" }
//
//   SiteConfig config = ReadSiteConfig(text, "config.json (http://host/config.json)");
//   if (!config.bucket.empty()) ...   // the page's ?bucket= still comes first
//
// A text that is not JSON, or not an object, is one error line naming the file and the fault,
// and every setting keeps its default; a setting of the wrong kind is an error line and only
// that setting keeps its default; a key it does not know is a warning (a misspelt one is
// otherwise silent).
#include <string>
#include <string_view>

namespace vitrine::app {

struct SiteConfig {
  std::string bucket;  // "" when not set: the site's own bucket/ folder
};

// `name` says which file in the log lines.
SiteConfig ReadSiteConfig(std::string_view text, const std::string& name);

}  // namespace vitrine::app
