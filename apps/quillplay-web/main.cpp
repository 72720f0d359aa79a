// quillplay in a web page: plays the lesson the page has put into the
// browser's memory file system, on the web host. The page calls qp_play
// for each lesson it opens; what the native player writes on standard error
// (a run-time error, notes) goes to the page's message line the same way.
#include <emscripten/emscripten.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "hosts/web/packed_font.h"
#include "hosts/web/web_host.h"
#include "lesson/lesson.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

namespace {

// Statuses besides 0 and the run-time error numbers, as the native player's.
constexpr int kInternalError = 70;
// The page stopped the lesson to open another one.
constexpr int kStopped = -1;

// The page's mouse setting, as quillplay --mouse.
enum MouseMode { kMouseClassic = 0, kMousePoint = 1, kMouseOff = 2 };

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int qp_play(const char* lessonDir, int mouseMode) {
  quill::WebConsole console(quill::kPackedGlyphs, mouseMode != kMouseOff);
  // The lesson is played as the current directory, as the native player
  // plays one started in it: its reports name "./FILE", never the page's
  // own folder for it.
  if (::chdir(lessonDir) != 0) {
    std::fprintf(stderr, "quillplay: cannot open the lesson: %s\n", std::strerror(errno));
    console.Finish();
    return kInternalError;
  }
  std::optional<quill::Toolkit> tk;
  std::optional<quill::LessonState> state;
  int code = 0;
  try {
    tk.emplace(console);
    tk->SetPointAndClick(mouseMode == kMousePoint);
    state.emplace(*tk, ".");
    // Nothing a lesson holds reaches outside the page.
    state->commands = quill::CommandConsent::None;
    code = quill::PlayLesson(*state);
  } catch (const quill::WebStop&) {
    code = kStopped;
  } catch (const quill::RuntimeError& e) {
    // Exactly the native player's report: the run-time's line, then what failed.
    std::fprintf(stderr, "Runtime error %d\n%s\n", e.code(), e.what());
    code = e.code();
  } catch (const std::bad_alloc&) {
    std::fputs("quillplay: out of memory\n", stderr);
    code = kInternalError;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillplay: internal error: %s\n", e.what());
    code = kInternalError;
  }
  if (state && code != kStopped)
    for (const std::string& note : state->notes) std::fprintf(stderr, "quillplay: note: %s\n", note.c_str());
  console.Finish();
  return code;
}
