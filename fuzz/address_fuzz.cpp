// The storage bucket setting (a command-line or environment value) and the text of libmpv's
// log lines: parsing an address, joining and encoding object paths, and cutting addresses out
// of a line never crash, and what may be shown never holds a user part or a query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/cloud/address.h"
#include "platform/base/redact.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto root = vitrine::cloud::ParseBucketAddress(text)) {
    // The host part of what is shown never carries a user part (the path may hold an '@').
    const std::string shown = vitrine::cloud::Describe(*root, "English-Short/a b.mp4");
    const std::size_t host = shown.find("://") + 3;
    if (shown.substr(host, shown.find('/', host) - host).find('@') != std::string::npos) std::abort();
  }
  const std::string encoded = vitrine::cloud::EncodePath(text);
  auto decoded = vitrine::cloud::DecodeComponent(encoded);
  if (text.find('\0') == std::string::npos && (!decoded || *decoded != text)) std::abort();
  const std::string redacted = vitrine::RedactAddress(text);
  if (redacted.find('?') != std::string::npos) std::abort();
  (void)vitrine::RedactAddresses(text);
  (void)vitrine::cloud::JoinObjectPath(text, text);
  return 0;
}
