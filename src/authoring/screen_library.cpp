/*
 * Converts a screen library between its file bytes and a list of named images. The names are read
 * in sequence from the header unit, while each image is found by its position alone, so the order
 * of the names decides which image belongs to which.
 */
#include "authoring/screen_library.h"

#include "authoring/errors.h"

namespace quill::authoring {

ScreenLibraryData ReadScreenLibrary(const Bytes& data, const std::string& fileName) {
  BlockReader r(data, fileName);
  if (SignatureOf(data) != "SCR") r.Fail(0, "not a screen library (no \"SCR\" signature)");
  r.Seek(4);
  int n = r.Byte("the screen count");
  if (n > kScreenMaxNames)
    r.Fail(4, "the library names " + std::to_string(n) + " screens; the player reads at most " +
                  std::to_string(kScreenMaxNames));
  ScreenLibraryData lib;
  for (int i = 1; i <= n; ++i) lib.screens.push_back({r.Counted(20, "the name of screen " + std::to_string(i)), {}});
  for (int k = 1; k <= n; ++k) {
    // Screen 2 fills bytes 8000 to 11999, so the file must have at least 12000. Bytes after the
    // last named screen are not looked at.
    size_t at = kScreenUnit * static_cast<size_t>(k);
    if (data.size() < at + kScreenUnit)
      r.Fail(std::min(at, data.size()), "screen " + std::to_string(k) + " (\"" + lib.screens[k - 1].name +
                                            "\") should fill bytes " + std::to_string(at) + " to " +
                                            std::to_string(at + kScreenUnit - 1) + "; the file has " +
                                            std::to_string(data.size()) + " bytes");
    lib.screens[k - 1].image.assign(data.begin() + static_cast<long>(at),
                                    data.begin() + static_cast<long>(at + kScreenUnit));
  }
  return lib;
}

Bytes ScreenLibraryBytes(const ScreenLibraryData& lib) {
  BlockWriter w;
  w.Signature("SCR");
  w.Byte(static_cast<uint8_t>(lib.screens.size()));
  for (const auto& s : lib.screens) w.Counted(s.name, 20);
  Bytes out = std::move(w.Out());
  // Filling the header to a whole unit puts the first image at byte 4000, where the reader looks
  // for it.
  out.resize(kScreenUnit, 0);
  for (const auto& s : lib.screens) {
    // One image of another size would shift all the screens after it.
    if (s.image.size() != kScreenUnit)
      throw AuthoringError("internal error: a screen image of " + std::to_string(s.image.size()) + " bytes");
    out.insert(out.end(), s.image.begin(), s.image.end());
  }
  return out;
}

}  // namespace quill::authoring
