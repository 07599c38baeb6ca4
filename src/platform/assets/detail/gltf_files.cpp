// tinygltf's file callbacks inside the resource folder (detail/gltf_files.h).
#include "platform/assets/detail/gltf_files.h"

#include <sys/stat.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/log/log.h"

namespace vitrine::assets_detail::gltf {
namespace {

namespace fs = std::filesystem;

// An external file as a message names it: relative to the object's folder, quoted.
std::string Named(const ReadContext& ctx, const fs::path& p) {
  fs::path relative = p.lexically_normal().lexically_relative(ctx.folder.lexically_normal());
  return log::Quote((relative.empty() ? p : relative).string(), 200);
}

void NoteMissing(ReadContext& ctx, std::string problem) {
  if (std::find(ctx.missing.begin(), ctx.missing.end(), problem) == ctx.missing.end())
    ctx.missing.push_back(std::move(problem));
}

// Why `p` (inside the root) cannot be read as a file, or nothing when it is a regular file.
std::optional<std::string> NotAFile(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? std::string("no such file")
                                               : std::string("cannot be looked at (") + std::strerror(errno) + ")";
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return std::string("a folder, not a regular file");
  if (S_ISFIFO(st.st_mode)) return std::string("a FIFO, not a regular file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return std::string("a device, not a regular file");
  if (S_ISSOCK(st.st_mode)) return std::string("a socket, not a regular file");
  return std::string("not a regular file");
}

}  // namespace

namespace {

// tinygltf asks for the GLB's BIN chunk: the uri joined to a folder.
bool IsGlbBin(const ReadContext& ctx, const std::string& path) {
  return ctx.glbBin && path.size() >= kGlbBinUri.size() &&
         path.compare(path.size() - kGlbBinUri.size(), kGlbBinUri.size(), kGlbBinUri) == 0;
}

}  // namespace

bool FileExistsInRoot(const std::string& path, void* user) {
  auto* ctx = static_cast<ReadContext*>(user);
  if (IsGlbBin(*ctx, path)) return true;
  fs::path p(path);
  // tinygltf also tries the name relative to the working folder; only the file's own folder
  // (always absolute here) counts.
  if (!p.is_absolute()) return false;
  if (!ctx->root->Contains(p)) {
    std::error_code ec;
    if (fs::exists(p, ec)) ctx->refused.push_back(path);
    else NoteMissing(*ctx, Named(*ctx, p) + ": no such file");
    return false;
  }
  if (auto why = NotAFile(p)) {
    NoteMissing(*ctx, Named(*ctx, p) + ": " + *why);
    return false;
  }
  return true;
}

namespace {

// The lines of tinygltf's about external files it could not find or read.
bool SaidOurselves(const std::string& line) {
  return line.rfind("File not found : ", 0) == 0 || line.rfind("Failed to load external 'uri' for image[", 0) == 0;
}

}  // namespace

std::string WithoutOurLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!SaidOurselves(line)) out += line + "\n";
  return out;
}

std::string ExpandNothing(const std::string& path, void*) { return path; }  // no "~" or $VAR

bool ReadFileInRoot(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* ctx = static_cast<ReadContext*>(user);
  if (IsGlbBin(*ctx, path)) {
    // Handed over whole: tinygltf keeps the array it is given.
    out->swap(*ctx->glbBin);
    ctx->glbBin.reset();
    return true;
  }
  fs::path p(path);
  if (!p.is_absolute() || !ctx->root->Contains(p)) {
    if (err) *err = "outside the resource folder";
    return false;
  }
  // Read straight into tinygltf's array; a file named by many buffers or images is read for
  // each of them.
  std::error_code ec;
  std::uint64_t size = fs::file_size(p, ec);
  if (ec) size = 0;  // not a regular file: the read below says why
  Result<void> charged =
      ctx->budget->TryCharge(size, "the external file " + log::Quote(p.filename().string()));
  if (!charged) {
    ctx->overBudget = charged.Error();
    if (err) *err = ctx->overBudget;
    return false;
  }
  Result<std::vector<unsigned char>> data = assets_detail::ReadWholeFileBytes(p, size);
  if (!data) {
    if (err) *err = data.Error();
    return false;
  }
  out->swap(*data);
  return true;
}

bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "writing is not supported";
  return false;
}

std::string JoinLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

}  // namespace vitrine::assets_detail::gltf
