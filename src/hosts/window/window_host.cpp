#include "hosts/window/window_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "hosts/audio/speaker.h"
#include "hosts/common/mouse_move.h"
#include "hosts/common/pixel_screen.h"
#include "hosts/common/process.h"
#include "hosts/common/quiet_stderr.h"
#include "hosts/common/sdl_library.h"
#include "hosts/common/type_ahead.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_signals.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace quill {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct WindowConsole::Impl {
  explicit Impl(WindowOptions o) : options(std::move(o)) {}

  WindowOptions options;
  const SdlLibrary* sdl = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool open = false;
  Capabilities caps{true, 16, true, false};

  PixelScreen screen{options.font.rows, ArgbPalette(), options.blink};
  SDL_Rect dst{0, 0, kWindowPixelsWide, kWindowPixelsHigh};  // the screen in output pixels
  int toneHz = 0;

  TypeAhead typeAhead;
  PointerCells pointer;

  DelayClock delays;
  // When a checkpoint next looks at the window's events (the window closed,
  // Ctrl-C, a signal that ends the player).
  Clock::time_point nextLook{};
  // SIGINT, SIGTERM, SIGHUP and SIGQUIT end the player as in the terminal.
  std::optional<EndingSignals> signals;

  void Open();
  void Close();
  [[noreturn]] void EndClosed();

  // Drawing.
  void Layout();
  void Show();
  // Shows what blinks when its phase has changed; the next moment it does.
  Clock::time_point UpdateBlink(Clock::time_point now) {
    if (screen.Update(now)) Show();
    return screen.NextChange(now);
  }

  // Input.
  void Queue(uint8_t code, InputSource source) { typeAhead.Push({code, source}); }
  void Handle(const SDL_Event& ev);
  void MouseAt(int x, int y, bool& inside, int& col, int& row) const;
  // The same point in cells from the screen's top-left corner, unrounded.
  void CellPoint(int x, int y, double& cx, double& cy) const;
  // What ends a Pump before its deadline, as in the terminal host.
  enum class Until { Deadline, Input, WaitEnding };
  void Pump(Clock::time_point until, Until what = Until::Deadline);
  bool WaitEndingQueued() const { return typeAhead.KeyWaiting() || typeAhead.RightPresses() > 0; }
};

// --- Opening and closing ---------------------------------------------------

void WindowConsole::Impl::Open() {
  std::string error;
  sdl = LoadSdl(&error);
  if (!sdl) throw WindowError(error);
  // SDL would turn SIGINT and SIGTERM alike into closing the window; the
  // window host handles the signals itself, so each ends with its status.
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  {
    QuietStderr quiet;
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) throw WindowError(std::string("there is no display: ") + sdl->GetError());
  }
  // SDL falls back on drivers that show nothing: unless the reader asked
  // for one by name, they are no display.
  const std::string driver = sdl->GetCurrentVideoDriver() ? sdl->GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !std::getenv("SDL_VIDEODRIVER")) {
    sdl->QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowError("there is no display (DISPLAY and WAYLAND_DISPLAY are not set)");
  }
  // Pixels stay crisp when scaled. SDL's own renderer, straight into the
  // window's shared memory, draws a text screen fast enough and starts at
  // once, where OpenGL can take a large part of a second to start;
  // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment
  // still choose otherwise.
  sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  sdl->SetHint(SDL_HINT_RENDER_DRIVER, "software");
  sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int scale = 1;
  SDL_Rect usable{};
  if (sdl->GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::max(1, std::min(usable.w * 9 / 10 / kWindowPixelsWide, usable.h * 9 / 10 / kWindowPixelsHigh));
  }
  window = sdl->CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWindowPixelsWide * scale, kWindowPixelsHigh * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window) renderer = sdl->CreateRenderer(window, -1, 0);
  if (renderer)
    texture = sdl->CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kWindowPixelsWide, kWindowPixelsHigh);
  if (!texture) {
    std::string why = sdl->GetError();
    Close();
    throw WindowError("cannot open a window: " + why);
  }
  open = true;
  signals.emplace([lib = sdl] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    lib->PushEvent(&quit);
  });
  caps.sound = options.speaker && options.speaker->Audible();
  caps.mouse = options.mouse;
  sdl->SetWindowMinimumSize(window, kWindowPixelsWide / 2, kWindowPixelsHigh / 2);
  sdl->StartTextInput();
  Layout();
  Show();
}

void WindowConsole::Impl::Close() {
  if (options.speaker) options.speaker->Stop();
  signals.reset();
  if (!sdl) return;
  if (texture) sdl->DestroyTexture(texture);
  if (renderer) sdl->DestroyRenderer(renderer);
  if (window) sdl->DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  open = false;
}

void WindowConsole::Impl::EndClosed() {
  // Closed by the reader (or Ctrl-C): 130; ended by a signal: 128 + it.
  const int sig = EndingSignals::Caught();
  Close();
  std::exit(sig ? 128 + sig : kWindowClosedStatus);
}

// --- Drawing -----------------------------------------------------------------

void WindowConsole::Impl::Layout() {
  int w = kWindowPixelsWide, h = kWindowPixelsHigh;
  sdl->GetRendererOutputSize(renderer, &w, &h);
  const int scale = std::min(w / kWindowPixelsWide, h / kWindowPixelsHigh);
  if (scale >= 1) {
    dst.w = kWindowPixelsWide * scale;
    dst.h = kWindowPixelsHigh * scale;
  } else {
    // Smaller than the screen itself: shrink to fit, aspect kept.
    const double f = std::min(double(w) / kWindowPixelsWide, double(h) / kWindowPixelsHigh);
    dst.w = std::max(1, int(kWindowPixelsWide * f));
    dst.h = std::max(1, int(kWindowPixelsHigh * f));
  }
  dst.x = (w - dst.w) / 2;
  dst.y = (h - dst.h) / 2;
}

void WindowConsole::Impl::Show() {
  if (!open) return;
  // Only the rectangles painted since the last time go to the texture.
  for (const PixelRect& p : screen.TakePainted()) {
    const SDL_Rect r{p.x, p.y, p.w, p.h};
    sdl->UpdateTexture(texture, &r, screen.Pixels() + r.y * kWindowPixelsWide + r.x, kWindowPixelsWide * 4);
  }
  sdl->SetRenderDrawColor(renderer, 0, 0, 0, 255);
  sdl->RenderClear(renderer);
  sdl->RenderCopy(renderer, texture, nullptr, &dst);
  sdl->RenderPresent(renderer);
}

// --- Input -------------------------------------------------------------------

void WindowConsole::Impl::CellPoint(int x, int y, double& cx, double& cy) const {
  // Window points to output pixels (they differ on a high-density display).
  int ww = 1, wh = 1, ow = 1, oh = 1;
  sdl->GetWindowSize(window, &ww, &wh);
  sdl->GetRendererOutputSize(renderer, &ow, &oh);
  const double px = double(x) * ow / std::max(ww, 1);
  const double py = double(y) * oh / std::max(wh, 1);
  cx = (px - dst.x) * kScreenCols / std::max(dst.w, 1);
  cy = (py - dst.y) * kScreenRows / std::max(dst.h, 1);
}

void WindowConsole::Impl::MouseAt(int x, int y, bool& inside, int& col, int& row) const {
  double cx = 0, cy = 0;
  CellPoint(x, y, cx, cy);
  inside = cx >= 0 && cy >= 0 && cx < kScreenCols && cy < kScreenRows;
  col = std::clamp(int(std::floor(cx)) + 1, 1, kScreenCols);
  row = std::clamp(int(std::floor(cy)) + 1, 1, kScreenRows);
}

void WindowConsole::Impl::Handle(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      EndClosed();
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
          ev.window.event == SDL_WINDOWEVENT_SHOWN || ev.window.event == SDL_WINDOWEVENT_RESTORED) {
        Layout();
        Show();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = ev.key.keysym.sym;
      const uint16_t mod = ev.key.keysym.mod;
      if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        if (ev.key.repeat) break;
        const bool full = sdl->GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
        sdl->SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      if (sym == SDLK_c && (mod & KMOD_CTRL) && !(mod & KMOD_ALT)) EndClosed();  // as Ctrl-C in a terminal
      // Enter, Esc, Backspace, Tab and Ctrl with a letter are characters;
      // the rest are extended keys.
      if (auto code = KeyCodeOfKey(sym, mod)) Queue(*code, *code < 128 ? InputSource::Character : InputSource::Key);
      break;
    }
    case SDL_TEXTINPUT: {
      const std::string_view text(ev.text.text);
      for (size_t i = 0; i < text.size();) {
        auto c = DecodeUtf8(text, i);
        if (!c) break;
        if (auto code = UnicodeToCp437(*c); code && *code >= 32) Queue(*code, InputSource::Character);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      if (!caps.mouse) break;
      // SDL reports where the pointer is when it enters the window (or the
      // window opens under it) as a motion by nothing. The reader has not
      // moved: as in a terminal, the first report of a real movement only
      // places the mouse, and the movements after it count.
      if (ev.motion.xrel == 0 && ev.motion.yrel == 0) break;
      double x = 0, y = 0;
      CellPoint(ev.motion.x, ev.motion.y, x, y);
      if (auto move = pointer.MoveTo(x, y)) Queue(*move, InputSource::Mouse);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (!caps.mouse) break;
      if (ev.button.button == SDL_BUTTON_LEFT) {
        bool inside;
        int col, row;
        MouseAt(ev.button.x, ev.button.y, inside, col, row);
        typeAhead.Push({key::LeftButton, InputSource::Mouse, static_cast<int16_t>(inside ? col : 0),
                        static_cast<int16_t>(inside ? row : 0)});
      }
      if (ev.button.button == SDL_BUTTON_RIGHT) Queue(key::RightButton, InputSource::Mouse);
      break;
    default:
      break;
  }
}

void WindowConsole::Impl::Pump(Clock::time_point until, Until what) {
  bool first = true;
  bool waited = false;  // `ev` holds the event the wait woke for
  SDL_Event ev;
  for (;;) {
    if (EndingSignals::Caught()) EndClosed();
    // The events taken in one round arrived together (see TypeAhead).
    typeAhead.BeginBurst();
    if (waited) Handle(ev);
    waited = false;
    while (sdl->PollEvent(&ev)) Handle(ev);
    auto now = Clock::now();
    const auto blinkDue = UpdateBlink(now);
    if (what == Until::Input && !typeAhead.Empty()) return;
    if (what == Until::WaitEnding && WaitEndingQueued()) return;
    if (!first && now >= until) return;
    first = false;
    const auto wake = std::min(until, blinkDue);
    int timeoutMs = -1;  // no deadline and nothing blinks: wait for an event
    if (wake != Clock::time_point::max()) {
      const auto left = std::max(wake - now, Clock::duration::zero());
      timeoutMs = static_cast<int>(std::min<int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(left).count(), 24 * 3600 * 1000));
    }
    waited = sdl->WaitEventTimeout(&ev, timeoutMs) != 0;
  }
}

// --- The console ---------------------------------------------------------------

WindowConsole::WindowConsole(WindowOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->Open();
}

WindowConsole::~WindowConsole() { Close(); }

void WindowConsole::Close() { impl_->Close(); }

Capabilities WindowConsole::Caps() const { return impl_->caps; }

void WindowConsole::Present(const TextScreen& screen, uint32_t damagedRows) {
  Impl& m = *impl_;
  if (!m.open) return;
  m.screen.Present(screen, damagedRows, Clock::now());
  m.Show();
}

bool WindowConsole::KeyWaiting() {
  Impl& m = *impl_;
  if (!m.open) return false;
  m.Pump(Clock::now());
  return m.typeAhead.KeyWaiting();
}

InputEvent WindowConsole::ReadInput() {
  Impl& m = *impl_;
  if (!m.open) return {key::Esc, InputSource::Character};
  if (m.options.speaker) m.options.speaker->Open();
  while (m.typeAhead.Empty()) {
    m.Pump(Clock::time_point::max(), Impl::Until::Input);
    m.delays.MakeStale();
  }
  return m.typeAhead.Pop();
}

void WindowConsole::Checkpoint() {
  Impl& m = *impl_;
  if (!m.open) return;
  const auto now = Clock::now();
  if (now < m.nextLook) return;
  m.nextLook = now + std::chrono::milliseconds(10);
  m.Pump(now);
}

int WindowConsole::RightPresses() {
  Impl& m = *impl_;
  if (m.open) m.Pump(Clock::now());
  return m.typeAhead.RightPresses();
}

void WindowConsole::ClearTypeAhead() {
  Impl& m = *impl_;
  if (m.open) m.Pump(Clock::now());
  m.typeAhead.Clear();
}

void WindowConsole::DiscardTypeAhead() {
  Impl& m = *impl_;
  if (m.open) m.Pump(Clock::now());
  m.typeAhead.DropAll();
}

void WindowConsole::ResetMouse() {
  Impl& m = *impl_;
  if (m.open) m.Pump(Clock::now());
  m.typeAhead.ResetMouse();
}

void WindowConsole::Delay(int ms) {
  Impl& m = *impl_;
  if (!m.open) return;
  // The speaker opens when the lesson first waits, after the first frame.
  if (m.options.speaker) m.options.speaker->Open();
  if (ms <= 0) {
    m.Pump(Clock::now());
    return;
  }
  m.Pump(m.delays.Next(ms));
}

int WindowConsole::DelaySteps(int stepMs, int steps) {
  Impl& m = *impl_;
  if (!m.open) return steps;
  if (m.options.speaker) m.options.speaker->Open();
  // Asleep until the wait's end or input that ends it.
  return m.delays.StepsOf(m, stepMs, steps);
}

int64_t WindowConsole::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

void WindowConsole::Tone(int hz) {
  Impl& m = *impl_;
  m.toneHz = hz;
  if (m.open && m.options.speaker) m.options.speaker->Tone(hz, m.delays.Moment());
}

void WindowConsole::Bell() {
  // A window has no terminal bell: the speaker beeps, unless a tone sounds.
  Impl& m = *impl_;
  if (!m.open || !m.options.speaker || m.toneHz != 0) return;
  m.options.speaker->Bell(m.delays.Moment(), true);
}

void WindowConsole::RunCommand(const std::string& commandLine, const std::string& workDir,
                               const CommandOutput& output) {
  Impl& m = *impl_;
  if (m.options.noCommands) return;
  // A signal that ends the player ends the command first.
  CommandStop stop;
  stop.endOnSignals = true;
  RunHostCommand(commandLine, workDir, output, stop);
  m.delays.MakeStale();
  if (m.open) m.Pump(Clock::now());
}

}  // namespace quill
