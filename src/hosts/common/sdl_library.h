// SDL2, loaded at run time. The player links no SDL: the library and the
// many libraries it pulls in (sound servers, X11, Wayland) are loaded only
// when a host plays sound on a machine that has somewhere to play it, or
// opens a window, and off the path to the first frame, so that starting in a
// terminal costs nothing for them. The speaker shuts the audio subsystem
// down whenever its device closes; the library itself stays loaded until the
// process ends, as SDL's handlers may still run code of it.
#pragma once

#include <SDL.h>

#include <string>

namespace quill {

// The SDL functions the hosts use, as members of the same names without the
// prefix (sdl.OpenAudioDevice, sdl.CreateWindow).
#define QUILL_SDL_FUNCTIONS(X)                                                              \
  X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(WasInit) X(GetError) X(Quit)               \
  X(OpenAudioDevice) X(PauseAudioDevice) X(CloseAudioDevice) X(GetCurrentAudioDriver)      \
  X(CreateWindow) X(DestroyWindow) X(SetWindowTitle) X(SetWindowFullscreen)                \
  X(GetWindowFlags) X(SetWindowMinimumSize) X(GetDisplayUsableBounds) X(GetWindowID)       \
  X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize) X(SetRenderDrawColor)      \
  X(RenderClear) X(RenderCopy) X(RenderPresent) X(CreateTexture) X(DestroyTexture)         \
  X(UpdateTexture) X(WaitEventTimeout) X(PollEvent) X(PushEvent) X(StartTextInput) X(StopTextInput)     \
  X(GetModState) X(GetWindowSize) X(RaiseWindow) X(GetCurrentVideoDriver)

struct SdlLibrary {
#define QUILL_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
  QUILL_SDL_FUNCTIONS(QUILL_SDL_MEMBER)
#undef QUILL_SDL_MEMBER
};

// The library, loaded on the first call (from any thread; later calls wait
// for the first). Null when it cannot be loaded; `error` then says why.
const SdlLibrary* LoadSdl(std::string* error = nullptr);

}  // namespace quill
