/*
 * Turns address text into checked parts and back into text, without any network or file access.
 * Both parsers match the scheme by its exact lower-case prefix, refuse raw queries, fragments and
 * control characters, then split the rest at its first slash into authority and path. Paths are
 * held decoded in a BucketAddress but encoded in a ServiceEndpoint, so only the former may go
 * through EncodePath. SplitPath is the shared base of joining, checking and endpoint parsing,
 * which is why they all ignore empty segments.
 */
#include "platform/cloud/address.h"

#include <cctype>

namespace vitrine::cloud {
namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Removes every slash at both ends, but leaves runs inside the path alone; those go when
// JoinObjectPath splits it.
std::string Trimmed(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* SchemeText(Scheme s) {
  switch (s) {
    case Scheme::File: return "file://";
    case Scheme::Http: return "http://";
    case Scheme::Https: return "https://";
    case Scheme::S3: return "s3://";
  }
  return "";
}

}  // namespace

// Each failure text is a predicate without a subject, so the caller can put the name of the
// setting in front.
Result<BucketAddress> ParseBucketAddress(std::string_view address) {
  BucketAddress a;
  std::string_view rest;
  if (StartsWith(address, "file://")) {
    a.scheme = Scheme::File;
    rest = address.substr(7);
  } else if (StartsWith(address, "http://")) {
    a.scheme = Scheme::Http;
    rest = address.substr(7);
  } else if (StartsWith(address, "https://")) {
    a.scheme = Scheme::Https;
    rest = address.substr(8);
  } else if (StartsWith(address, "s3://")) {
    a.scheme = Scheme::S3;
    rest = address.substr(5);
  } else {
    return Fail(address.find("://") == std::string_view::npos
                    ? "is not an address (file://, http://, https:// or s3://)"
                    : "names a scheme that is not supported (file://, http://, https:// or s3://)");
  }
  // Tested before decoding, so only raw characters are refused: an object name with a question
  // mark can still be given as "%3F".
  if (rest.find_first_of("?#") != std::string_view::npos) return Fail("holds a query or a fragment");
  for (unsigned char c : rest)
    if (c < 0x20 || c == 0x7f) return Fail("holds a control character");

  if (a.scheme == Scheme::File) {
    // file:///abs/path or file://localhost/abs/path
    if (StartsWith(rest, "localhost/")) rest.remove_prefix(9);
    // The step above removes 9 of the 10 characters of "localhost/", so the path keeps its leading
    // slash; any other host fails here.
    if (rest.empty() || rest.front() != '/') return Fail("must name an absolute folder (file:///path)");
    auto decoded = DecodeComponent(rest);
    if (!decoded) return Fail("has a malformed percent escape");
    a.authority = *decoded;
    while (a.authority.size() > 1 && a.authority.back() == '/') a.authority.pop_back();
    return a;
  }

  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (a.scheme == Scheme::S3) return Fail("must not hold credentials (they come from AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY)");
    // Kept with its '@', so it can be put straight in front of the authority; the character check
    // below then sees the host alone.
    a.userInfo = std::string(authority.substr(0, at + 1));
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) return Fail(a.scheme == Scheme::S3 ? "names no bucket" : "names no host");
  for (unsigned char c : authority)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']'))
      return Fail(a.scheme == Scheme::S3 ? "has a bucket name with a character S3 does not allow"
                                         : "has a host with a character that does not belong there");
  a.authority = std::string(authority);
  auto decoded = DecodeComponent(path);
  if (!decoded) return Fail("has a malformed percent escape");
  // Trimmed after decoding, so an encoded slash at either end goes too: "/a%2F" becomes "a".
  a.prefix = Trimmed(*decoded);
  return a;
}

// Empty segments are skipped: "a//b" gives "a" and "b", and "" or "/" gives an empty list. Setting
// `start` past the end after the last segment ends the loop.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The slash is written only once something is in `out`, so an empty base or child leaves no stray
// slash at the ends.
std::string JoinObjectPath(std::string_view base, std::string_view child) {
  std::string out;
  for (std::string_view part : {base, child})
    for (const std::string& segment : SplitPath(part)) {
      if (!out.empty()) out += '/';
      out += segment;
    }
  return out;
}

std::string EncodeComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a negative char would be out of range for isalnum and index before the start
  // of `hex`. Byte 0xC3 gives "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Unlike JoinObjectPath this keeps empty segments, so "a//b" stays as it is. It expects decoded
// text: an escape already there is encoded again, "%20" becoming "%2520".
std::string EncodePath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find('/', start);
    out += EncodeComponent(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    out += '/';
    start = end + 1;
  }
  return out;
}

// Works in one pass, so "%2541" gives "%41" and not "A". A '+' stays a plus, as this is path
// encoding and not form encoding.
std::optional<std::string> DecodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow the '%': in "a%4" `i` is 1 and 3 >= 3 fails, while "a%41" passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    char c = char(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

// Expects decoded text, since "%2e%2e" would not match here. Only whole segments count: "a..b" and
// "..." are accepted.
std::string ObjectPathProblem(std::string_view path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return "the object path holds a control character";
  for (const std::string& segment : SplitPath(path))
    if (segment == "." || segment == "..") return "the object path holds a \"" + segment + "\" segment";
  return "";
}

Result<ServiceEndpoint> ParseServiceEndpoint(std::string_view address) {
  ServiceEndpoint e;
  std::string_view rest;
  if (StartsWith(address, "http://")) {
    e.scheme = "http";
    rest = address.substr(7);
  } else if (StartsWith(address, "https://")) {
    e.scheme = "https";
    rest = address.substr(8);
  } else {
    return Fail("is not an http:// or https:// address");
  }
  for (unsigned char c : rest)
    if (c < 0x20 || c == 0x7f) return Fail("holds a control character");
  if (rest.find_first_of("?#") != std::string_view::npos) return Fail("holds a query or a fragment");
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  if (authority.find('@') != std::string_view::npos) return Fail("must not hold a user part");
  // host, [v6 address] or either with :port
  std::string_view host = authority, port;
  std::size_t colon = authority.rfind(':');
  // A colon counts as the port's only when no ']' follows it: "[::1]" has no port, "[::1]:9000"
  // has port 9000.
  const bool hasPort = colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
  if (hasPort) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return Fail("names no host");
  for (unsigned char c : host)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']'))
      return Fail("has a host with a character that does not belong there");
  if (hasPort && port.empty()) return Fail("has an empty port");
  long number = 0;
  for (char c : port) {
    // The bound is tested before the next digit is added, so `number` never passes 655359 and a
    // long run of digits cannot overflow it.
    if (c < '0' || c > '9' || number > 65535) return Fail("has a port that is not a number from 1 to 65535");
    number = number * 10 + (c - '0');
  }
  // Catches what the loop lets through: zero, and a value that grows too large with its last
  // digit, such as 65536.
  if (!port.empty() && (number < 1 || number > 65535)) return Fail("has a port that is not a number from 1 to 65535");
  e.host = std::string(host);
  const long defaultPort = e.scheme == "http" ? 80 : 443;
  if (!port.empty() && number != defaultPort) e.host += ":" + std::to_string(number);
  for (const std::string& segment : SplitPath(path)) {
    // Decoding before encoding gives one spelling whichever way the path was written: "a b" and
    // "a%20b" both become "a%20b", never "a%2520b".
    auto decoded = DecodeComponent(segment);
    if (!decoded) return Fail("has a malformed percent escape");
    if (std::string why = ObjectPathProblem(*decoded); !why.empty() || decoded->find('/') != std::string::npos)
      return Fail("has a path with a \".\" or \"..\" segment, a control character or an encoded slash");
    e.path += "/" + EncodeComponent(*decoded);
  }
  return e;
}

// Leaves out `userInfo`, and shows the path decoded, so the result is for reading and not for a
// request.
std::string Describe(const BucketAddress& root, std::string_view objectPath) {
  std::string out = SchemeText(root.scheme);
  out += root.authority;
  std::string path = JoinObjectPath(root.prefix, objectPath);
  if (!path.empty()) {
    if (out.back() != '/') out += '/';
    out += path;
  }
  return out;
}

}  // namespace vitrine::cloud
