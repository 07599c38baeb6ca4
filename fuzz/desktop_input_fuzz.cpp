// Desktop input: any sequence of mouse, wheel, finger, key, text and window events, read as
// frames, gives touches with distinct ids in ascending order and finite positions, reports an
// ended touch once, and Input takes every frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/input/input.h"
#include "platform/desktop/desktop_input.h"

namespace {

// A cursor over the input that never reads past its end: once the bytes run out, Byte gives 0, so
// an event cut short is completed with zeros and still fed.
struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool More() const { return at < size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Takes four bytes, highest first, as raw bits, so NaN, infinities and denormals come up too; 3F
  // 80 00 00 gives 1.0.
  float Float() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A signed byte in steps of 8, from -1024 (0x80) to 1016 (0x7F), so coordinates can be negative
  // or past the 540 x 960 given to SetSurface.
  int Small() { return int(std::int8_t(Byte())) * 8; }
};

bool Finite(vitrine::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vitrine;
  Reader in{data, size};
  desktop::DesktopInput desktop;
  desktop.SetSurface({540, 960}, {1080, 1920});
  Input input;
  std::set<int> endedLastFrame;
  while (in.More()) {
    SDL_Event e{};
    // Cases 0 and 1 share the mouse buttons and a remainder of 8 takes a frame: byte 17 ends the
    // frame, byte 9 is a button event.
    switch (in.Byte() % 9) {
      case 0:
      case 1:
        e.type = in.Byte() % 2 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = Uint8(in.Byte() % 4);
        e.button.x = in.Small();
        e.button.y = in.Small();
        // A quarter of the byte values mark the click as one SDL made from a touch.
        e.button.which = in.Byte() % 4 == 0 ? SDL_TOUCH_MOUSEID : 0;
        break;
      case 2:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = in.Small();
        e.motion.y = in.Small();
        e.motion.xrel = in.Small();
        e.motion.yrel = in.Small();
        break;
      case 3:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = in.Float();
        break;
      case 4: {
        std::uint8_t kind = in.Byte() % 3;
        e.type = kind == 0 ? SDL_FINGERDOWN : kind == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
        e.tfinger.fingerId = in.Byte() % 6;
        e.tfinger.touchId = in.Byte() % 8 == 0 ? SDL_MOUSE_TOUCHID : 1;
        e.tfinger.x = in.Float();
        e.tfinger.y = in.Float();
        break;
      }
      case 5:
        e.type = SDL_KEYDOWN;
        // The mask bit reaches keys that have no character: 0x52 with it is the up arrow, without
        // it a plain character code.
        e.key.keysym.sym = SDL_Keycode(in.Byte()) | (in.Byte() % 2 ? SDLK_SCANCODE_MASK : 0);
        e.key.keysym.mod = Uint16(in.Byte());
        e.key.repeat = in.Byte() % 2;
        break;
      case 6:
        e.type = SDL_TEXTINPUT;
        // At most 8 bytes are written into the zeroed event, so the text stays terminated even
        // when none of them is 0.
        for (std::size_t i = 0; i < 8; ++i) e.text.text[i] = char(in.Byte());
        break;
      case 7:
        e.type = SDL_WINDOWEVENT;
        e.window.event = Uint8(in.Byte() % 16);
        break;
      default: {
        InputFrame f = desktop.TakeFrame(1 / 60.0f);
        std::set<int> ids, ended;
        int previous = -1;
        for (const Touch& t : f.touches) {
          // Starting from -1, this also rejects a negative id.
          if (t.fingerId <= previous || !ids.insert(t.fingerId).second) std::abort();  // ascending, distinct
          previous = t.fingerId;
          if (!Finite(t.position) || !Finite(t.deltaPosition)) std::abort();
          bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
          // A touch that ended last frame comes back only as a new one.
          if (endedLastFrame.count(t.fingerId) && t.phase != TouchPhase::Began && !over) std::abort();
          if (over) ended.insert(t.fingerId);
        }
        if (!std::isfinite(f.scroll) || !Finite(f.mousePosition) || !Finite(f.mouseDelta)) std::abort();
        // Replaced, not merged, so an id is remembered for one frame only.
        endedLastFrame = ended;
        input.Apply(f);
        input.EndFrame();
        // Goes on with the outer loop, past Feed, because this case filled no event.
        continue;
      }
    }
    desktop.Feed(e);
  }
  return 0;
}
