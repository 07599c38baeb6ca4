/*
 * Gathers the choices for a run without a window into a plain Backends value, then writes such a
 * value into the storage client and video player the whole process shares. Nothing reaches those
 * two until InstallBackends runs, so a caller can still replace members before it.
 */
#include "app/backends.h"

#include "platform/cloud/http.h"
#include "platform/cloud/storage.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"

namespace vitrine::app {

Backends HeadlessBackends(const CommandLine& line, const std::filesystem::path& executable) {
  // Members not set below keep their defaults: the empty openWindow makes OpenWindow log and
  // return null.
  Backends b;
  // The path is settled now and the lambda owns its copy, so it stays usable after `line` is gone.
  b.prefsStorage = [file = line.prefs ? *line.prefs : PrefsFile::DefaultPath()] { return PrefsInFile(file); };
  b.bucket = BucketAddress(line.bucket, executable);
  // The player trusts the certificates the storage look-ups trust (asked for only when an
  // https video plays, so libcurl still loads only at the first HTTP request).
  b.certificates = [] { return cloud::detail::DefaultCaLocation(); };
  b.audioOutput = "null";
  b.fonts = [] { return font::DiscoverFonts(); };
  return b;
}

std::string NoWindowMessage(const std::string& why) {
  return "vitrine: no window can be opened: " + why +
         "; render offscreen instead with `vitrine --headless --screenshot OUT.png` "
         "(or `vitrine view FILE --screenshot OUT.png`)";
}

std::unique_ptr<AppWindow> OpenWindow(const WindowOpener& open, const std::string& title, Vector2 size) {
  // Calling an empty std::function would throw, hence the test; an opener's null passes through
  // without a second log line.
  if (open) return open(title, size);
  log::Error(NoWindowMessage("this build has no window"));
  return nullptr;
}

void InstallBackends(const Backends& backends, CommandLine::Mode mode) {
  // A mode added later installs nothing until it is named here.
  if (mode != CommandLine::Mode::Headless && mode != CommandLine::Mode::Window) return;
  cloud::StorageClient::DefaultInstance().SetBucketRoot(backends.bucket);
  media::VideoPlayer::SetBackendFactory(backends.video);
  media::VideoPlayer::SetDefaultAudioOutput(backends.audioOutput);
  media::VideoPlayer::SetTrustedCertificates(backends.certificates);
}

}  // namespace vitrine::app
