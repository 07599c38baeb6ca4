#include "platform/render/offscreen.h"

#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <system_error>

#include "platform/log/log.h"
#include "platform/render/png_encode.h"
#include "platform/prefs/detail/files.h"

namespace vitrine::render {

namespace fs = std::filesystem;

Result<std::unique_ptr<OffscreenRenderer>> OffscreenRenderer::Create(std::shared_ptr<font::FontSet> fonts) {
  auto made = OffscreenContext::Create();
  if (!made) return Fail(made.Error());
  std::unique_ptr<OffscreenContext> context = std::move(*made);
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  try {
    out->renderer_ = std::make_unique<Renderer>(context->Flavor(), std::move(fonts));
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  out->context_ = std::move(context);
  return out;
}

OffscreenRenderer::~OffscreenRenderer() {
  if (context_) context_->MakeCurrent();
  renderer_.reset();
}

Picture OffscreenRenderer::Capture(const Scene& scene, int width, int height) {
  context_->MakeCurrent();
  drawList_.Build(scene);
  renderer_->Draw(drawList_.Frame(), width, height);
  Picture p;
  p.rgba = renderer_->ReadPixels();
  if (!p.rgba.empty()) {
    p.width = renderer_->DrawnWidth();
    p.height = renderer_->DrawnHeight();
  }
  return p;
}

namespace {

bool EncodeInto(const Picture& picture, std::string* out) {
  return EncodePngFast(picture.width, picture.height, picture.rgba.data(), out);
}

// What is at `path` when it is something a picture must not replace; empty for a regular
// file or nothing.
std::string NotAFileToReplace(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return std::string("cannot be looked at (") + std::strerror(errno) + ")";
  }
  if (S_ISREG(st.st_mode)) return {};
  const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                     : S_ISLNK(st.st_mode)  ? "a symbolic link"
                                            : "a special file";
  return std::string("is ") + what + ", not a regular file; it is left as it is";
}

// Permissions for a new picture: readable by all, less what the umask takes away.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return mode_t(0644 & ~std::stoul(line.substr(6), nullptr, 8));
      } catch (const std::exception&) {
        break;
      }
    }
  }
  return 0644;
}

}  // namespace

Result<void> WritePng(const fs::path& path, const Picture& picture) {
  namespace files = prefs_detail;
  const std::string shown = "screenshot " + log::Quote(path.string());
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
    return Fail(shown + ": there is no picture to write");
  // A link is followed to where it leads, as the preferences store does; whatever is at the
  // end must be a regular file or nothing: a device, a FIFO or a folder is never replaced.
  const Result<files::Target> followed = files::FollowLinks(path);
  if (!followed) return Fail(shown + ": " + followed.Error());
  const files::Target& target = *followed;
  const std::string via = target.via_link ? " (where the link leads, " + files::Shown(target.path) + ")" : "";
  if (std::string why = NotAFileToReplace(target.path); !why.empty())
    return Fail(shown + via + ": " + why);
  std::string bytes;
  if (!EncodeInto(picture, &bytes)) return Fail(shown + ": the picture could not be encoded as PNG");
  // The temporary file is made exclusively beside the target (never through a link), filled
  // and flushed, and only then renamed over it: a failure leaves the old picture as it was.
  files::RemoveStaleTemps(target.path);
  const mode_t mode = fs::is_regular_file(target.path) ? files::ModeFor(target.path) : NewFileMode();
  Result<files::TempFile> temp = files::WriteTemp(target.path, bytes, mode);
  if (!temp) return Fail(shown + via + ": cannot be written: " + temp.Error());
  // Looked at again just before the rename: what took the name meanwhile is not replaced.
  std::string why = NotAFileToReplace(target.path);
  if (why.empty() && std::rename(temp->path.c_str(), target.path.c_str()) != 0)
    why = std::string("cannot be put in place (") + std::strerror(errno) + ")";
  if (!why.empty()) {
    ::unlink(temp->path.c_str());
    ::close(temp->fd);
    return Fail(shown + via + ": " + why);
  }
  ::close(temp->fd);
  files::SyncFolder(files::FolderOf(target.path));
  return {};
}

Result<std::string> EncodePng(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
    return Fail("there is no picture to encode");
  std::string bytes;
  if (!EncodeInto(picture, &bytes)) return Fail("the picture could not be encoded as PNG");
  return bytes;
}

Result<Picture> ReadPicture(const fs::path& path) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) return Fail("picture " + log::Quote(path.string()) + ": cannot be read as an image");
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(data);
  return p;
}

}  // namespace vitrine::render
