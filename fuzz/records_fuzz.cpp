// Record files: the model and language parsers on any bytes, through the loader's own path
// from text to record (Assets::ParseRecord), on the sample resources so that references can
// resolve. Every input must give a record or one error that is a single bounded line of valid
// UTF-8 in our own words, and the wording of JSON errors must find a fault in exactly the
// texts the JSON reader refuses (and a NUL byte), at a place inside the text, in words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "catalogue/records.h"
#include "platform/assets/assets.h"
#include "platform/assets/detail/json_problem.h"
#include "platform/log/log.h"

namespace {

vitrine::Assets& Loader() {
  static vitrine::Assets* assets = [] {
    auto* a = new vitrine::Assets(VITRINE_RESOURCES);
    vitrine::RegisterCatalogueRecords(*a);
    return a;
  }();
  return *assets;
}

[[noreturn]] void Fault(const char* what, std::string_view detail) {
  std::fprintf(stderr, "records fuzz: %s: %s\n", what, vitrine::log::Excerpt(detail, 2000).c_str());
  std::abort();
}

// An error as the loader words it: one short line of valid UTF-8, none of the JSON reader's
// text (unless the input itself held it, echoed).
void CheckError(const std::string& why, std::string_view input) {
  if (why.empty()) Fault("a refused record without a reason", "");
  if (why.size() > 1024) Fault("an error longer than 1024 bytes", why);
  if (vitrine::log::Excerpt(why, 4096) != why) Fault("an error that is not one line of valid UTF-8", why);
  for (std::string_view library : {"json.exception", "parse error", "syntax error"})
    if (why.find(library) != std::string::npos && input.find(library) == std::string_view::npos)
      Fault("the JSON reader's own text in an error", why);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vitrine::log::Capture quiet;  // records the parsers refer to may log; nothing is printed

  // The loader refuses a NUL byte anywhere; the reader alone would stop reading at one.
  const bool valid = text.find('\0') == std::string_view::npos && nlohmann::json::accept(text.begin(), text.end());
  const auto problem = vitrine::assets_detail::FindJsonProblem(text);
  if (valid == problem.has_value())
    Fault(valid ? "a valid JSON text said to be broken" : "a broken JSON text said to be valid",
          problem ? problem->what : std::string(text));
  if (problem && problem->offset > size) Fault("a fault past the end of the text", problem->what);
  if (problem && problem->what.empty()) Fault("a fault without words", std::string(text));

  auto model = Loader().ParseRecord<vitrine::Model>("ModelData/English/fuzz.model.json", text);
  if (!model) CheckError(model.Error(), text);
  auto language = Loader().ParseRecord<vitrine::LanguageInfo>("Languages/fuzz.language.json", text);
  if (!language) CheckError(language.Error(), text);
  return 0;
}
