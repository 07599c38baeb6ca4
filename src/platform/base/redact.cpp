/*
 * Removes the parts of an address that may hold secrets by slicing string views, RedactAddresses
 * finding each "://" in a line and handing the address around it to RedactAddress.
 */
#include "platform/base/redact.h"

#include <cctype>

namespace vitrine {

std::string RedactAddress(std::string_view url) {
  // Cutting here first keeps a '/' or '@' inside the query from being taken for part of the
  // authority below.
  std::string_view cut = url.substr(0, url.find_first_of("?#"));
  std::size_t schemeEnd = cut.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(cut);
  std::size_t hostStart = schemeEnd + 3;
  std::size_t pathStart = cut.find('/', hostStart);
  std::string_view authority =
      cut.substr(hostStart, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - hostStart);
  // The last '@' ends the user part, so a password with a raw '@' goes whole: "u:p@q@host" leaves
  // "host".
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(cut);
  return std::string(cut.substr(0, hostStart)) + std::string(authority.substr(at + 1)) +
         (pathStart == std::string_view::npos ? std::string() : std::string(cut.substr(pathStart)));
}

std::string RedactAddresses(std::string_view text) {
  auto schemeChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  };
  auto ends = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"'; };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t mark = text.find("://", i);
    if (mark == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    // The walk back stops at `i`, so text already copied out is never taken again as a scheme.
    std::size_t start = mark;
    while (start > i && schemeChar(text[start - 1])) --start;
    std::size_t end = mark + 3;
    while (end < text.size() && !ends(text[end])) ++end;
    out.append(text.substr(i, start - i));
    const std::string_view address = text.substr(start, end - start);
    out += RedactAddress(address);
    if (address.find_first_of("?#") != std::string_view::npos) out += "?...";
    i = end;
  }
  return out;
}

}  // namespace vitrine
