#include "platform/assets/detail/paths.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace vitrine::assets_detail {

namespace fs = std::filesystem;

namespace {

fs::path Canonicalish(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  fs::path c = fs::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : c;
}

}  // namespace

RootPaths::RootPaths(fs::path r) : root(std::move(r)), canonical(Canonicalish(root)) {}

fs::path RootPaths::Resolved(const fs::path& p) const {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  abs = abs.lexically_normal();
  fs::path leaf = abs.filename();
  fs::path folder = abs.parent_path();
  if (leaf.empty() || leaf == "." || leaf == ".." || folder == abs) return Canonicalish(abs);
  auto it = folders_.find(folder.native());
  if (it == folders_.end()) it = folders_.emplace(folder.native(), Canonicalish(folder)).first;
  // The folder is resolved; only the last element may still be a link.
  if (fs::is_symlink(abs, ec)) return Canonicalish(abs);
  return it->second / leaf;
}

bool RootPaths::Contains(const fs::path& p) const {
  fs::path c = Resolved(p);
  auto r = canonical.begin(), re = canonical.end();
  auto q = c.begin(), qe = c.end();
  for (; r != re; ++r, ++q) {
    if (r->empty()) continue;  // the empty element after a trailing '/'
    if (q == qe || *q != *r) return false;
  }
  return true;
}

std::optional<fs::path> RootPaths::Resolve(std::string_view relative, std::string* why,
                                           std::string* key) const {
  auto fail = [&](std::string reason) -> std::optional<fs::path> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (relative.find('\0') != std::string_view::npos) return fail("contains a NUL character");
  fs::path rel(relative);
  if (rel.is_absolute() || rel.has_root_directory() || rel.has_root_name())
    return fail("is an absolute path; resource paths are relative to the resource folder");
  fs::path normal = rel.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..") return fail("leaves the resource folder");
  std::string k = normal.generic_string();
  if (k == ".") k.clear();
  while (!k.empty() && k.back() == '/') k.pop_back();
  fs::path full = k.empty() ? root : root / k;
  if (!Contains(full)) return fail("leads out of the resource folder through a symbolic link");
  if (key) *key = k;
  return full;
}

std::optional<std::string> ReadWholeFile(const fs::path& p, std::string* why) {
  std::error_code ec;
  auto status = fs::status(p, ec);
  if (ec || !fs::exists(status)) {
    if (why) *why = "no such file";
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    if (why) *why = "not a regular file";
    return std::nullopt;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    if (why) *why = std::strerror(errno);
    return std::nullopt;
  }
  // One read of the size the file has now (a file that changes meanwhile reads short, which
  // the parsers then refuse as truncated).
  std::string data(std::size_t(fs::file_size(p, ec)), '\0');
  if (ec) {
    if (why) *why = ec.message();
    return std::nullopt;
  }
  in.read(data.data(), std::streamsize(data.size()));
  data.resize(std::size_t(in.gcount()));
  if (in.bad()) {
    if (why) *why = "read error";
    return std::nullopt;
  }
  return data;
}

}  // namespace vitrine::assets_detail
