// Request signing in the browser build: not there yet (the browser's storage backend comes
// with its own). Each call throws, which a look-up turns into a faulted result.
#include <stdexcept>

#include "platform/cloud/sigv4.h"

namespace vitrine::cloud {

namespace {
[[noreturn]] void Unavailable() {
  throw std::runtime_error("request signing (SHA-256) is not available in the browser build yet");
}
}  // namespace

std::string Sha256Hex(std::string_view) { Unavailable(); }
std::string HmacSha256(std::string_view, std::string_view) { Unavailable(); }

}  // namespace vitrine::cloud
