// A page that plays one address through the browser build's video backend and shows its
// pictures across the canvas, for the browser tests (tests/web/video.test.mjs): the address is
// the page's ?video= (relative to the page), and what the player reports goes to the console
// as "probe: started ...", "probe: error: ..." and "probe: ended".
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>

#include <memory>
#include <string>

#include "app/web_backends.h"
#include "platform/log/log.h"
#include "platform/media/video_player.h"
#include "platform/media/video_web.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"

EM_JS(int, probe_video_address, (char* buffer, int size), {
  var asked = new URLSearchParams(location.search).get("video") || "";
  return stringToUTF8(asked ? new URL(asked, document.baseURI).href : "", buffer, size);
});

int main() {
  using namespace vitrine;
  app::PrepareWebProcess();
  media::VideoPlayer::SetBackendFactory(media::WebVideoBackends());
  char address[2048];
  const std::string url(address, std::size_t(std::max(probe_video_address(address, int(sizeof address)), 0)));

  std::shared_ptr<app::AppWindow> window = app::OpenWebAppWindow("probe", {540, 960});
  if (!window) return 1;
  auto engine = std::make_shared<Engine>();
  engine->SetScreenSize(window->DrawableSize());
  engine->LoadScene(
      [&](Scene& scene) {
        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<ui::Canvas>().referenceResolution = {540, 960};
        SceneObject& picture = canvas.CreateChild("Picture");
        ui::Layout(picture);
        auto frame = std::make_shared<Texture>();
        frame->SetPixels(1, 1, {0, 0, 0, 255});
        auto& image = picture.AddComponent<ui::Image>();
        image.texture = frame;
        image.preserveAspect = true;
        auto& player = picture.AddComponent<media::VideoPlayer>();
        player.targetTexture = frame;
        player.started.Subscribe([](media::VideoPlayer& p) {
          log::Info("probe: started, " + std::to_string(p.Length()) + " s long");
        });
        player.errorReceived.Subscribe(
            [](media::VideoPlayer&, const std::string& why) { log::Info("probe: error: " + why); });
        player.ended.Subscribe([](media::VideoPlayer&) { log::Info("probe: ended"); });
        player.SetUrl(url);
        player.Play();
      },
      "Probe");
  window->Run(*engine, nullptr, [engine, window](int) {});
  return 0;
}
