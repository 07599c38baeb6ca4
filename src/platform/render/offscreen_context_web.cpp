// The browser build draws only into the page's canvas (platform/web): it has no context
// without a window, so pictures for files (--screenshot, view) are the desktop build's.
#include "platform/render/offscreen_context.h"

namespace vitrine::render {

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error) {
  error = "offscreen GL: the browser build has no context without its page (screenshots to files are made "
          "by the desktop build)";
  return nullptr;
}

OffscreenContext::~OffscreenContext() = default;
int OffscreenContext::Made() { return 0; }
void OffscreenContext::MakeCurrent() {}
std::string OffscreenContext::Description() const { return "none"; }

}  // namespace vitrine::render
