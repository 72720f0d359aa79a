// The one seam between the player and the world. A host (terminal, headless,
// later a window) implements it; the toolkit and the lesson code see nothing
// else. Everything that depends on time goes through it, so the same lesson
// runs in real time or on a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen.h"

namespace quill {

// What a host can do; the toolkit copes with what is missing.
struct Capabilities {
  bool colour = true;   // false: a monochrome screen
  int colours = 16;     // foreground colours the host can show (16 or 8)
  bool mouse = false;   // mouse movement and buttons are delivered
  bool sound = false;   // tones are audible (timing is kept either way)
};

// Where an input event came from. The KeyCode alone cannot tell: a typed é
// and the mouse moving left both give 130, a typed ╚ and the Up key both
// 200. Line input takes only typed characters; a host sets the source of
// every event it queues (a character with no code page 437 code is not
// queued at all).
enum class InputSource : uint8_t {
  Character,  // a character typed on the keyboard: its code page 437 code
              // (Enter 13, Backspace 8, Tab 9 and Esc 27 included)
  Key,        // an extended key (arrows, Home, F1 ...): scan code + 128
  Mouse,      // a mouse movement or button: 128..133
};

// The source whose events a KeyCode names by its value: below 128 a typed
// character, 128..133 the mouse, above that an extended key.
constexpr InputSource NamedSource(uint8_t code) {
  return code < 128 ? InputSource::Character
         : code <= 133 ? InputSource::Mouse
                       : InputSource::Key;
}

// One item of the type-ahead.
struct InputEvent {
  uint8_t code = 0;  // the KeyCode
  InputSource source = InputSource::Character;
  bool IsMouse() const { return source == InputSource::Mouse; }
  bool IsCharacter() const { return source == InputSource::Character; }
  // True when the event is what its KeyCode names: a code below 128 typed,
  // a mouse code from the mouse, an extended key from the keyboard. Menus,
  // lists, bars and highlights act only on such events, so a typed é (130)
  // never moves like the mouse and a typed ╚ (200) is never the Up key.
  bool IsNamed() const { return source == NamedSource(code); }
  // True when the event is the KeyCode `k` as named (key::LeftButton from
  // the mouse, key::Up from the keyboard's extended keys, key::Enter typed).
  bool Is(uint8_t k) const { return code == k && IsNamed(); }
  // Where a left click landed: its cell on the 80 x 25 screen (1-based),
  // 0 when not known. Where is not what: events compare by code and source.
  int16_t col = 0;
  int16_t row = 0;
  friend bool operator==(const InputEvent& a, const InputEvent& b) {
    return a.code == b.code && a.source == b.source;
  }
};

// What the lesson waits for when it next reads input: a choice of the
// reader's, with what is shown to choose from.
enum class WaitKind : uint8_t {
  Key,       // any key goes on (a timed wait, the closing screen, a question box)
  PauseBar,  // the buttons of the pause bar and the page's hyperwords
  Menu,      // the chapter menu
  List,      // the list widget (help topics)
  Marker,    // a quiz's or test's markers
  Hint,      // a window of text to read and close (a hint, a help or hypertext topic)
  Line,      // line input (a typed answer)
};
struct WaitInfo {
  WaitKind kind = WaitKind::Key;
  std::vector<std::string> choices;  // what can be chosen, as shown, in screen order (code page 437 bytes)
  int lit = -1;                      // the index of the lit choice, -1 for none
};

// Receives the output of a host command, a chunk at a time, as raw bytes.
using CommandOutput = std::function<void(std::string_view)>;

class Console {
 public:
  virtual ~Console() = default;

  virtual Capabilities Caps() const = 0;

  // Shows the cells and the cursor. `damagedRows` has bit (row - 1) set for
  // every row changed since the previous call; a host may redraw only those.
  virtual void Present(const TextScreen& screen, uint32_t damagedRows) = 0;

  // Input checks. Each call is a moment at which the player looks for input.
  // True when a keyboard key is waiting in the type-ahead; queued mouse
  // events do not count.
  virtual bool KeyWaiting() = 0;
  // Waits (sleeping) for the next input event, key or mouse, and returns it
  // with its source. Every host must tell the sources apart: a character
  // from the keyboard (UTF-8 or the locale's bytes, mapped to code page
  // 437), an extended key, a mouse movement or button.
  virtual InputEvent ReadInput() = 0;
  // The same, the KeyCode alone: for callers that treat a key and the mouse
  // alike.
  uint8_t ReadKey() { return ReadInput().code; }
  // Right-button presses since the last ResetMouse.
  virtual int RightPresses() = 0;

  // Discards what was typed before the lesson asked, keys and mouse events
  // alike. A host that reads input in bursts (all that arrived together)
  // keeps the rest of the burst the lesson has begun to read: those keys
  // were typed together with one that already counted.
  virtual void ClearTypeAhead() = 0;
  // Discards everything in the type-ahead, the rest of a burst too: for a
  // question no key typed ahead may answer (the consent to a host command).
  virtual void DiscardTypeAhead() { ClearTypeAhead(); }
  // Forgets the press count and any queued mouse events.
  virtual void ResetMouse() = 0;

  // A fixed delay that nothing shortens. Successive delays keep time against
  // absolute deadlines, so a long run of short delays does not drift.
  virtual void Delay(int ms) = 0;
  // Up to `steps` (>= 1) delays of `stepMs` one after another, on the same
  // deadlines as Delay; ends after the first step at whose end a keyboard key
  // (or, where there is a mouse, a right-button press) is waiting. Returns the
  // steps done. A host that can sleep until input arrives does so, and still
  // ends at a step's end; this one looks after every step.
  virtual int DelaySteps(int stepMs, int steps) {
    (void)steps;
    Delay(stepMs);
    return 1;
  }
  // Milliseconds on the host's clock (virtual in the headless host).
  virtual int64_t NowMs() = 0;

  // Starts a tone of `hz`; 0 stops it.
  virtual void Tone(int hz) = 0;
  // The terminal bell.
  virtual void Bell() = 0;

  // Runs a host command line exactly as the lesson built it, in `workDir`,
  // with standard input not connected to the reader's keyboard; its output
  // (standard output and standard error) is passed to `output`. Returns when
  // the command has ended.
  virtual void RunCommand(const std::string& commandLine,
                          const std::string& workDir,
                          const CommandOutput& output) = 0;

  // A moment at which the player can be stopped although it does not wait:
  // the chapter loop calls it before it dispatches each line, and a reader
  // skipping the rest of an over-long line between its bounded steps. It
  // must be cheap (it runs millions of times a second in a lesson that loops
  // without waiting): a host looks at a flag its signal handler sets and, at
  // most every few milliseconds by a clock that costs no system call, at its
  // input; an ending signal, Ctrl-C or the window closed ends the run here
  // as it would in a wait. The headless host counts the calls while its
  // virtual clock stands still and ends the run at a bound no real lesson
  // reaches.
  virtual void Checkpoint() {}

  // A host command the lesson did not run (the reader said no, or commands
  // are off for this run). Nothing is run; a host may record it.
  virtual void CommandSkipped(const std::string& commandLine) { (void)commandLine; }

  // Called just before the lesson waits for such a choice (once per wait,
  // and again when the lit choice moves), with the screen already
  // presented. Hosts may report it (transcript), let a key script wait for
  // it (`choose`), or ignore it.
  virtual void Waiting(const WaitInfo& info) { (void)info; }
};

}  // namespace quill
