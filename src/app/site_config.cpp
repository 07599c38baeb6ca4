/*
 * Turns a site's settings text into a SiteConfig in stages: a syntax check that can name line and
 * column, the parse, then a walk over the keys; faults go to the log, not to the caller.
 */
#include "app/site_config.h"

#include <nlohmann/json.hpp>

#include "platform/assets/detail/json_problem.h"
#include "platform/log/log.h"

namespace vitrine::app {

SiteConfig ReadSiteConfig(std::string_view text, const std::string& name) {
  SiteConfig config;
  if (auto problem = assets_detail::FindJsonProblem(text)) {
    log::Error("page: " + name + " is not JSON: line " + std::to_string(problem->line) + ", column " +
               std::to_string(problem->column) + ": " + problem->what + "; the defaults are used");
    return config;
  }
  // With exceptions off, a text the parser refuses becomes a discarded value, which is not an
  // object and so ends at the next check.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) {
    log::Error("page: " + name + " is not a JSON object ({ \"bucket\": ... }); the defaults are used");
    return config;
  }
  for (const auto& [key, value] : json.items()) {
    if (key == "bucket") {
      // The type test must come first, since get_ref throws on a value that is not a string; 5 and
      // "" both reach the error branch.
      if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        config.bucket = value.get<std::string>();
      } else {
        log::Error("page: " + name + ": \"bucket\" is " + (value.is_string() ? "empty" : "not a text") +
                   " (an address, absolute or relative to the page); the site's bucket/ folder is used");
      }
    } else {
      log::Warning("page: " + name + ": the key " + log::Quote(key, 100) + " is not a setting (\"bucket\" is); it is ignored");
    }
  }
  return config;
}

}  // namespace vitrine::app
