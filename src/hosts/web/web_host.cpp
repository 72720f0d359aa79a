#include "hosts/web/web_host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <vector>

#include "hosts/common/mouse_move.h"
#include "hosts/common/type_ahead.h"
#include "hosts/web/web_keys.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

// The browser half, in web_host.js.
extern "C" {
// The Unicode character of every code page 437 byte, for the snapshots.
void qp_host_init(const uint32_t* unicodeOfCode);
// Puts `count` rectangles (x, y, width, height in pixels) of the screen's
// pixels on the canvas: one frame.
void qp_blit(const uint32_t* pixels, const int32_t* rects, int count);
// The cells as shown (character and attribute bytes) and the cursor.
void qp_cells(const uint8_t* cells, int col, int row, int visible);
// Gives the browser its turn for `ms` milliseconds, or until an event
// arrives (a key, the mouse, a setting, a stop); -1: until an event.
void qp_sleep(int ms);
// The next input event, or -1: kind << 24 | value. A key's name is written
// to `name` (UTF-8, at most `size` bytes with the end).
int qp_next_event(char* name, int size);
// The page's blink setting: 0 on, 1 bright, 2 off.
int qp_blink_mode();
// True once the page has asked the lesson to stop.
int qp_stop_requested();
// Whether the lesson is asleep waiting for input with nothing queued.
void qp_waiting(int on);
// A tone of `hz` (0 stops) at `delayMs` from now (negative: that long ago).
void qp_tone(int hz, double delayMs);
// The page's one-line notice.
void qp_notice(const char* text);
}

namespace quill {
namespace {

using Clock = std::chrono::steady_clock;

// Input events from the page.
constexpr int kEventText = 1;    // value: a Unicode character typed
constexpr int kEventKey = 2;     // value: modifier bits; the key's name beside
constexpr int kEventMouse = 3;   // value: x | y << 12, the pointer in 32nds of a cell from the top left
constexpr int kEventButton = 4;  // value: button (0 left, 2 right) | column << 4 | row << 12 of its cell
constexpr double kPointerSteps = 32;

// Busy this long without a sleep, the host gives the browser a turn anyway,
// so the page paints and answers even while a lesson draws without pausing.
constexpr auto kBusyLimit = std::chrono::milliseconds(50);

// The bell: a page has none of its own, so the speaker beeps.
constexpr int kBellHz = 880;
constexpr auto kBellLength = std::chrono::milliseconds(120);

BlinkMode BlinkOfPage(int mode) {
  return mode == 1 ? BlinkMode::Bright : mode == 2 ? BlinkMode::Off : BlinkMode::On;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

struct WebConsole::Impl {
  Impl(const GlyphRows& glyphs, bool mouseOn)
      : screen(glyphs, RgbaBytePalette(), BlinkOfPage(qp_blink_mode())), mouse(mouseOn) {}

  PixelScreen screen;
  bool mouse;  // false: the pointer is dropped (the reader chose no mouse)
  TypeAhead typeAhead;
  DelayClock delays;
  PointerCells pointer;
  int toneHz = 0;
  Clock::time_point lastTurn = Clock::now();  // when the browser last had its turn
  Clock::time_point nextLook{};               // when a checkpoint next takes the page's events

  // Puts what was painted since the last time on the canvas.
  void Show() {
    const std::vector<PixelRect> painted = screen.TakePainted();
    static_assert(sizeof(PixelRect) == 4 * sizeof(int32_t), "a rectangle is four numbers to the page");
    if (!painted.empty())
      qp_blit(screen.Pixels(), reinterpret_cast<const int32_t*>(painted.data()), static_cast<int>(painted.size()));
  }
  void Sleep(int ms) {
    qp_sleep(ms);
    lastTurn = Clock::now();
  }
  void TakeEvents();
  // Takes the page's events and keeps the blink going until `until`, or
  // (`untilInput`) until something is in the type-ahead.
  // What ends a Pump before its deadline, as in the other interactive hosts.
  enum class Until { Deadline, Input, WaitEnding };
  void Pump(Clock::time_point until, Until what = Until::Deadline);
  bool WaitEndingQueued() const { return typeAhead.KeyWaiting() || typeAhead.RightPresses() > 0; }
};

void WebConsole::Impl::TakeEvents() {
  if (qp_stop_requested()) throw WebStop{};
  if (const BlinkMode blink = BlinkOfPage(qp_blink_mode()); blink != screen.Blink()) {
    screen.SetBlink(blink, Clock::now());
    Show();
  }
  char name[32];
  for (int ev; (ev = qp_next_event(name, sizeof name)) >= 0;) {
    const int kind = ev >> 24, value = ev & 0xFFFFFF;
    switch (kind) {
      case kEventText:
        if (auto code = UnicodeToCp437(static_cast<char32_t>(value)); code && *code >= 32)
          typeAhead.Push({*code, InputSource::Character});
        break;
      case kEventKey:
        // Enter, Esc, Backspace, Tab and Ctrl with a letter are characters;
        // the rest are extended keys.
        if (auto code = KeyCodeOfWebKey(name, static_cast<unsigned>(value)))
          typeAhead.Push({*code, *code < 128 ? InputSource::Character : InputSource::Key});
        break;
      case kEventMouse:
        if (!mouse) break;
        if (auto move = pointer.MoveTo((value & 0xFFF) / kPointerSteps, (value >> 12) / kPointerSteps))
          typeAhead.Push({*move, InputSource::Mouse});
        break;
      case kEventButton:
        if (!mouse) break;
        // A left click carries its cell, for choosing by pointing.
        if ((value & 15) == 0)
          typeAhead.Push({key::LeftButton, InputSource::Mouse, static_cast<int16_t>(value >> 4 & 0xFF),
                          static_cast<int16_t>(value >> 12 & 0xFF)});
        if ((value & 15) == 2) typeAhead.Push({key::RightButton, InputSource::Mouse});
        break;
      default:
        break;
    }
  }
}

void WebConsole::Impl::Pump(Clock::time_point until, Until what) {
  for (;;) {
    TakeEvents();
    auto now = Clock::now();
    if (screen.Update(now)) Show();
    if (what == Until::Input && !typeAhead.Empty()) return;
    if (what == Until::WaitEnding && WaitEndingQueued()) return;
    if (now >= until) {
      if (now - lastTurn < kBusyLimit) return;
      Sleep(0);
      continue;
    }
    const auto wake = std::min(until, screen.NextChange(now));
    int ms = -1;  // no deadline and nothing blinks: sleep until an event
    if (wake != Clock::time_point::max())
      ms = static_cast<int>(std::min<int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, Clock::duration::zero())).count(),
          24 * 3600 * 1000));
    const bool forInput = what == Until::Input;
    if (forInput) qp_waiting(1);
    Sleep(ms);
    if (forInput) qp_waiting(0);
  }
}

WebConsole::WebConsole(const GlyphRows& glyphs, bool mouse) : impl_(std::make_unique<Impl>(glyphs, mouse)) {
  std::array<uint32_t, 256> unicode{};
  for (int code = 0; code < 256; ++code) unicode[code] = Cp437ToUnicode(static_cast<uint8_t>(code));
  qp_host_init(unicode.data());
}

WebConsole::~WebConsole() = default;

Capabilities WebConsole::Caps() const { return {true, 16, impl_->mouse, true}; }

void WebConsole::Present(const TextScreen& screen, uint32_t damagedRows) {
  Impl& m = *impl_;
  m.screen.Present(screen, damagedRows, Clock::now());
  m.Show();
  const TextScreen& shown = m.screen.Shown();
  qp_cells(reinterpret_cast<const uint8_t*>(shown.Cells().data()), shown.Cursor().col, shown.Cursor().row,
           shown.Cursor().visible);
}

bool WebConsole::KeyWaiting() {
  Impl& m = *impl_;
  m.Pump(Clock::now());
  return m.typeAhead.KeyWaiting();
}

InputEvent WebConsole::ReadInput() {
  Impl& m = *impl_;
  while (m.typeAhead.Empty()) {
    m.Pump(Clock::time_point::max(), Impl::Until::Input);
    m.delays.MakeStale();
  }
  return m.typeAhead.Pop();
}

void WebConsole::Checkpoint() {
  Impl& m = *impl_;
  const auto now = Clock::now();
  if (now < m.nextLook) return;
  m.nextLook = now + std::chrono::milliseconds(10);
  m.Pump(now);
}

int WebConsole::RightPresses() {
  Impl& m = *impl_;
  m.Pump(Clock::now());
  return m.typeAhead.RightPresses();
}

void WebConsole::ClearTypeAhead() {
  Impl& m = *impl_;
  m.Pump(Clock::now());
  m.typeAhead.Clear();
}

void WebConsole::ResetMouse() {
  Impl& m = *impl_;
  m.Pump(Clock::now());
  m.typeAhead.ResetMouse();
}

void WebConsole::Delay(int ms) {
  Impl& m = *impl_;
  m.Pump(ms <= 0 ? Clock::now() : m.delays.Next(ms));
}

int WebConsole::DelaySteps(int stepMs, int steps) {
  Impl& m = *impl_;
  // Asleep until the wait's end or input that ends it.
  return m.delays.StepsOf(m, stepMs, steps);
}

int64_t WebConsole::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

void WebConsole::Tone(int hz) {
  Impl& m = *impl_;
  m.toneHz = hz;
  qp_tone(hz, MsBetween(Clock::now(), m.delays.Moment()));
}

void WebConsole::Bell() {
  Impl& m = *impl_;
  if (m.toneHz != 0) return;
  const double at = MsBetween(Clock::now(), m.delays.Moment());
  qp_tone(kBellHz, at);
  qp_tone(0, at + std::chrono::duration<double, std::milli>(kBellLength).count());
}

void WebConsole::RunCommand(const std::string& commandLine, const std::string&, const CommandOutput&) {
  CommandSkipped(commandLine);
}

void WebConsole::CommandSkipped(const std::string& commandLine) {
  const std::string line = "This lesson asked to run a command (" + Cp437ToUtf8(commandLine) +
                           "); commands never run in a browser.";
  qp_notice(line.c_str());
}

void WebConsole::Finish() { Tone(0); }

}  // namespace quill
