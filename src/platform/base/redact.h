#pragma once
// Addresses as a message may show them: scheme, host and path, never a user part, a query or
// a fragment (a presigned address carries its signature and credential in its query).
//
//   RedactAddress("https://u:p@host/x.mp4?X-Amz-Signature=abc");     // "https://host/x.mp4"
//   RedactAddresses("failed: http://h/a.mp4?sig=1 refused");        // "failed: http://h/a.mp4?... refused"
#include <string>
#include <string_view>

namespace vitrine {

// One address: the query and fragment removed, and the user part of its authority. Text
// without "://" keeps everything before any '?' or '#'.
std::string RedactAddress(std::string_view url);

// Every address inside a line of text (a scheme followed by "://", up to the next space or
// quote) redacted as above; where a query or fragment was removed, "?..." says so.
std::string RedactAddresses(std::string_view text);

}  // namespace vitrine
