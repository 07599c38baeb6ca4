#pragma once
// S3 request signing (signature version 4) with HMAC-SHA256: the Authorization header of a
// request, and presigned addresses whose signature travels in the query.
//
//   Credentials keys{access, secret, sessionToken};
//   SigningScope scope{"us-east-1", "s3", "20130524T000000Z"};
//   std::string url = PresignUrl("GET", "http", "examplebucket.s3.amazonaws.com", "/test.txt",
//                                keys, scope, 86400);
//
// Paths given here are encoded already (EncodePath); nothing is encoded twice.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vitrine::cloud {

struct Credentials {
  std::string accessKey;
  std::string secretKey;
  std::string sessionToken;  // empty when none
};

struct SigningScope {
  std::string region;
  std::string service = "s3";
  std::string timestamp;  // ISO basic form, UTC: 20130524T000000Z
  std::string Date() const { return timestamp.substr(0, 8); }
};

std::string Sha256Hex(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);  // raw bytes
std::string ToHex(std::string_view bytes);

// The signature of a canonical request under the scope (lower-case hex).
std::string SignCanonicalRequest(std::string_view canonicalRequest, const Credentials& keys,
                                 const SigningScope& scope);

// Header-signed request: the headers to send (host, x-amz-date, x-amz-content-sha256,
// x-amz-security-token when there is a token, and Authorization). `headers` may add more
// signed headers (names in lower case).
std::map<std::string, std::string> SignedHeaders(std::string_view method, std::string_view host,
                                                 std::string_view encodedPath,
                                                 const Credentials& keys, const SigningScope& scope,
                                                 std::map<std::string, std::string> headers = {});

// A presigned address (query signing, only the host header signed), valid `expiresSeconds`.
std::string PresignUrl(std::string_view method, std::string_view scheme, std::string_view host,
                       std::string_view encodedPath, const Credentials& keys,
                       const SigningScope& scope, int expiresSeconds);

}  // namespace vitrine::cloud
