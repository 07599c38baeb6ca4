#pragma once
// Storage addresses: the bucket root address as the setting gives it, object paths below it,
// percent-encoding, and the form of an address that may be shown or logged.
//
//   auto root = ParseBucketAddress("s3://videos/catalogue");   // scheme s3, bucket, prefix
//   std::string path = JoinObjectPath(root->prefix, "English-Short/steam engine.mp4");
//   std::string url = "https://host/" + EncodePath(path);      // each segment encoded once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/result.h"

namespace vitrine::cloud {

enum class Scheme { File, Http, Https, S3 };

struct BucketAddress {
  Scheme scheme = Scheme::File;
  // file: the folder (an absolute path, decoded). http(s): "host[:port]" (no user part).
  // s3: the bucket name.
  std::string authority;
  // Below the authority, decoded, without leading or trailing slashes ("" for none).
  std::string prefix;
  // http(s) only: "user:password@" given in the address, kept for the request and never shown.
  std::string userInfo;
};

// Parses the bucket root address; fails with a message (naming no secret) when it is not an
// absolute file://, http://, https:// or s3://BUCKET[/PREFIX] address.
Result<BucketAddress> ParseBucketAddress(std::string_view address);

// `base` and `child` joined by one slash, with empty segments dropped ("a/" + "/b" -> "a/b").
// Nothing else changes: no case, no trimming, no escaping.
std::string JoinObjectPath(std::string_view base, std::string_view child);
std::vector<std::string> SplitPath(std::string_view path);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~), as S3's canonical
// form wants; a space is %20, '+' is %2B, UTF-8 goes byte by byte.
std::string EncodeComponent(std::string_view text);
// Each segment of a slash-separated path encoded with EncodeComponent, the slashes kept.
std::string EncodePath(std::string_view path);
// Undoes percent-encoding; nullopt for a malformed escape or an encoded NUL.
std::optional<std::string> DecodeComponent(std::string_view text);

// The longest address the client hands out (query included): well under what the video
// player takes, so the address it fetches is the one that was checked.
inline constexpr std::size_t kMaxAddressBytes = 3072;

// Why an object path (below the bucket root, decoded) cannot be fetched as it was checked, or
// "" when it can: a "." or ".." segment (servers and HTTP stacks resolve those, each its own
// way), or a control character (a NUL cuts the name short wherever it reaches C).
std::string ObjectPathProblem(std::string_view path);

// An S3 service endpoint (AWS_ENDPOINT_URL) in the form requests are made and signed with.
struct ServiceEndpoint {
  std::string scheme;  // "http" or "https"
  // "host[:port]" exactly as the Host header goes out: the scheme's default port is dropped
  // (libcurl sends none for it, and the signed value must match the sent one).
  std::string host;
  // The endpoint's own path, encoded once, without a trailing slash ("" for none): buckets
  // live below it.
  std::string path;
};
// Parses `address` (http:// or https://, no user part, query or fragment); fails with a
// message when it is none.
Result<ServiceEndpoint> ParseServiceEndpoint(std::string_view address);

// The bucket and object as a log line may name them: scheme, host or bucket, and path; never a
// user part, a query or a signature.
std::string Describe(const BucketAddress& root, std::string_view objectPath = {});


}  // namespace vitrine::cloud
