// The browser build draws only into the page's canvas (platform/web): it has no context
// without a window, so pictures for files (--screenshot, view) are the desktop build's.
#include "platform/render/offscreen_context.h"

namespace vitrine::render {

Result<std::unique_ptr<OffscreenContext>> OffscreenContext::Create() {
  return Fail("offscreen GL: the browser build has no context without its page (screenshots to files are made "
              "by the desktop build)");
}

OffscreenContext::~OffscreenContext() = default;
int OffscreenContext::Made() { return 0; }
void OffscreenContext::MakeCurrent() {}
std::string OffscreenContext::Description() const { return "none"; }

}  // namespace vitrine::render
