/*
 * Reads and writes a library in which screen k starts at byte 4000 * k. The names are read in
 * sequence from the header, and their number decides how many screens are then fetched by seeking.
 * No offsets are stored, so a name belongs to its image purely by its place in the list.
 */
#include "files/screen_library.h"

namespace quill {

std::vector<std::string> ReadScreenNames(BlockReader& r) {
  int64_t at = r.Pos();
  int n = r.Byte("the screen count");
  if (n > kScreenMaxNames)
    r.Fail(at, "the library names " + std::to_string(n) + " screens; the player reads at most " +
                   std::to_string(kScreenMaxNames));
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) names.push_back(r.Counted(20, "the name of screen " + std::to_string(i)));
  return names;
}

Bytes ReadLibraryScreen(BlockReader& r, int k, const std::string& name) {
  int64_t at = static_cast<int64_t>(kScreenUnit) * k;
  // Screen 2, for example, fills bytes 8000 to 11999, so the file needs at least 12000 bytes.
  if (r.Size() < at + static_cast<int64_t>(kScreenUnit))
    r.FailShort(std::min(at, r.Size()), "screen " + std::to_string(k) + (name.empty() ? "" : " (\"" + name + "\")") + " should fill bytes " +
                                            std::to_string(at) + " to " + std::to_string(at + kScreenUnit - 1) +
                                            "; the file has " + std::to_string(r.Size()) + " bytes");
  r.Seek(at);
  return r.Raw(kScreenUnit, "screen " + std::to_string(k));
}

ScreenLibraryData ReadScreenLibrary(BlockReader& r) {
  r.Signature(kind::Screens, "screen library");
  ScreenLibraryData lib;
  for (auto& name : ReadScreenNames(r)) lib.screens.push_back({std::move(name), {}});
  for (size_t k = 1; k <= lib.screens.size(); ++k)
    lib.screens[k - 1].image = ReadLibraryScreen(r, static_cast<int>(k), lib.screens[k - 1].name);
  return lib;
}

Bytes ScreenLibraryBytes(const ScreenLibraryData& lib) {
  BlockWriter w;
  w.Signature(kind::Screens);
  w.Byte(static_cast<uint8_t>(lib.screens.size()));
  for (const auto& s : lib.screens) w.Counted(s.name, 20);
  Bytes out = std::move(w.Out());
  // Padding puts screen 1 at byte 4000, where ReadLibraryScreen seeks it.
  out.resize(kScreenUnit, 0);
  for (const auto& s : lib.screens) {
    // An image of another size would shift the screens behind it off their multiples of 4000.
    if (s.image.size() != kScreenUnit)
      throw std::logic_error("internal error: a screen image of " + std::to_string(s.image.size()) + " bytes");
    out.insert(out.end(), s.image.begin(), s.image.end());
  }
  return out;
}

}  // namespace quill
