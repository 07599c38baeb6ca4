/*
 * Builds AWS Signature Version 4 proofs for S3 requests, either as headers or as a presigned
 * address. SignedHeaders and PresignUrl each lay out a canonical request and hand it to
 * SignCanonicalRequest, which hashes it, derives a key from the scope and returns the hex
 * signature. The server rebuilds the same text from what it receives, so every signed byte must
 * match what is sent. Nothing is kept between calls.
 */
#include "platform/cloud/sigv4.h"

#include <vector>

#include "platform/cloud/address.h"

namespace vitrine::cloud {

std::string ToHex(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that bytes from 0x80 up give an index of 0 to 15 and not a negative one: 0xaf
  // becomes "af".
  for (unsigned char c : bytes) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

namespace {

std::string CredentialScope(const SigningScope& scope) {
  return scope.Date() + "/" + scope.region + "/" + scope.service + "/aws4_request";
}

std::string CanonicalQuery(const std::map<std::string, std::string>& query) {
  // Sorted by encoded name (the names used here sort the same encoded or not).
  std::string out;
  for (const auto& [name, value] : query) {
    if (!out.empty()) out += '&';
    out += EncodeComponent(name) + "=" + EncodeComponent(value);
  }
  return out;
}

}  // namespace

std::string SignCanonicalRequest(std::string_view canonicalRequest, const Credentials& keys,
                                 const SigningScope& scope) {
  std::string toSign = "AWS4-HMAC-SHA256\n" + scope.timestamp + "\n" + CredentialScope(scope) + "\n" +
                       Sha256Hex(canonicalRequest);
  // Each HMAC's raw bytes key the next, so the order date, region, service, terminator is fixed,
  // and it mirrors CredentialScope.
  std::string key = HmacSha256("AWS4" + keys.secretKey, scope.Date());
  key = HmacSha256(key, scope.region);
  key = HmacSha256(key, scope.service);
  key = HmacSha256(key, "aws4_request");
  return ToHex(HmacSha256(key, toSign));
}

std::map<std::string, std::string> SignedHeaders(std::string_view method, std::string_view host,
                                                 std::string_view encodedPath,
                                                 const Credentials& keys, const SigningScope& scope,
                                                 std::map<std::string, std::string> headers) {
  // These assignments replace any entry of the same name that the caller passed.
  headers["host"] = std::string(host);
  headers["x-amz-date"] = scope.timestamp;
  headers["x-amz-content-sha256"] = "UNSIGNED-PAYLOAD";
  if (!keys.sessionToken.empty()) headers["x-amz-security-token"] = keys.sessionToken;
  std::string canonicalHeaders, signedNames;
  // The map's order gives the sorted names the signature needs, and both strings come from one
  // pass so they agree.
  for (const auto& [name, value] : headers) {
    canonicalHeaders += name + ":" + value + "\n";
    if (!signedNames.empty()) signedNames += ';';
    signedNames += name;
  }
  // The empty line after the path is the query, so a request signed here must carry none.
  std::string canonical = std::string(method) + "\n" + std::string(encodedPath) + "\n\n" + canonicalHeaders +
                          "\n" + signedNames + "\nUNSIGNED-PAYLOAD";
  // Added after the loop, since the signature cannot cover itself.
  headers["authorization"] = "AWS4-HMAC-SHA256 Credential=" + keys.accessKey + "/" + CredentialScope(scope) +
                             ", SignedHeaders=" + signedNames +
                             ", Signature=" + SignCanonicalRequest(canonical, keys, scope);
  return headers;
}

std::string PresignUrl(std::string_view method, std::string_view scheme, std::string_view host,
                       std::string_view encodedPath, const Credentials& keys,
                       const SigningScope& scope, int expiresSeconds) {
  std::map<std::string, std::string> query{
      {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
      {"X-Amz-Credential", keys.accessKey + "/" + CredentialScope(scope)},
      {"X-Amz-Date", scope.timestamp},
      {"X-Amz-Expires", std::to_string(expiresSeconds)},
      {"X-Amz-SignedHeaders", "host"},
  };
  // Must precede CanonicalQuery, so that the token is signed too.
  if (!keys.sessionToken.empty()) query["X-Amz-Security-Token"] = keys.sessionToken;
  std::string canonicalQuery = CanonicalQuery(query);
  std::string canonical = std::string(method) + "\n" + std::string(encodedPath) + "\n" + canonicalQuery +
                          "\nhost:" + std::string(host) + "\n\nhost\nUNSIGNED-PAYLOAD";
  // The signed query string is reused verbatim, with only the signature appended outside it.
  return std::string(scheme) + "://" + std::string(host) + std::string(encodedPath) + "?" + canonicalQuery +
         "&X-Amz-Signature=" + SignCanonicalRequest(canonical, keys, scope);
}

}  // namespace vitrine::cloud
