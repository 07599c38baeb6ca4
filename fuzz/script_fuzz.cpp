// Runner scripts: any bytes parse to commands or to one error naming a line, and an error's
// text stays bounded however long the line was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vitrine::app::ParsedScript parsed = vitrine::app::ParseScript(text);
  if (parsed.error && parsed.error->what.size() > 4096) std::abort();
  for (const auto& c : parsed.commands)
    if (c.line <= 0) std::abort();
  return 0;
}
