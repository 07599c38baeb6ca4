// SHA-256 and HMAC-SHA256 for request signing (sigv4.h), through OpenSSL.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "platform/cloud/sigv4.h"

namespace vitrine::cloud {

// The digest goes to ToHex with its explicit length, as a zero byte inside it would end a C string
// early.
std::string Sha256Hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Returns the raw 32 bytes rather than hex, so a result can serve directly as the key of another
// call.
std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &length);
  return std::string(reinterpret_cast<const char*>(out), length);
}

}  // namespace vitrine::cloud
