#include "hosts/common/sdl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace quill {
namespace {

// The runtime library's name in the Debian package libsdl2-2.0-0.
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary sdl;
  bool ok = false;
  std::string error;
};

Loaded LoadNow() {
  Loaded l;
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    l.error = std::string("cannot load ") + kSdlSoname + (e ? std::string(" (") + e + ")" : "") +
              "; install the Debian package libsdl2-2.0-0";
    return l;
  }
#define QUILL_SDL_RESOLVE(name)                                                      \
  l.sdl.name = reinterpret_cast<decltype(&SDL_##name)>(dlsym(handle, "SDL_" #name)); \
  if (!l.sdl.name) {                                                                 \
    l.error = std::string(kSdlSoname) + " has no SDL_" #name;                        \
    return l;                                                                        \
  }
  QUILL_SDL_FUNCTIONS(QUILL_SDL_RESOLVE)
#undef QUILL_SDL_RESOLVE
  // The handle stays open for the life of the process: SDL's threads and
  // atexit handlers may still run code of it.
  l.ok = true;
  return l;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string* error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = LoadNow(); });
  if (!loaded.ok) {
    if (error) *error = loaded.error;
    return nullptr;
  }
  return &loaded.sdl;
}

}  // namespace quill

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker: what SDL and the system libraries it loads keep
// for the life of the process is theirs, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libdbus\nleak:libasound\nleak:libpulse\nleak:libX11\nleak:libxcb\n"
         "leak:libXcursor\nleak:libXi\nleak:libXrandr\nleak:libxkbcommon\nleak:libwayland\n";
}
#endif
