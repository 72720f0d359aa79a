// Lint of the files a lesson's lines name: menus and their chapters, typed
// files, the screen library, help and hypertext, a compiled chapter beside its
// text form.
#include "authoring/linter.h"

namespace quill::authoring {
namespace lint {

// The text form is the file of the same stem ending in ".chp"; without one there is nothing to
// compare. A text form that cannot be opened or read is an error. One that is too large, fails to
// compile or compiles to other bytes is only a warning, since the player runs the compiled file
// anyway. The comparison moves the read position of `data`.
void Linter::StaleCompiledForm(const fs::path& bin, ByteFile& data) {
  auto chp = FindLessonFile(dir_, bin.stem().string() + ".chp");
  if (!chp) return;
  auto textFile = Open(*chp);
  if (!textFile) return;
  // Tested before the text is read whole. The limit itself still passes: a text of exactly 16 <<
  // 20 bytes is compiled, one byte more is not.
  if (textFile->Size() > kMaxCompared) {
    Add(Name(bin), 0, false,
        "not compared with " + Name(*chp) + ": it is over " + std::to_string(kMaxCompared >> 20) +
            " MB, more than lint compiles (the player runs " + Name(bin) + "): compile it again if it has changed");
    return;
  }
  // The open file was needed only for its size; it is closed before the text is read again by
  // path.
  textFile.reset();
  Bytes text;
  try {
    text = ReadFileBytes(*chp);
  } catch (const AuthoringError& e) {
    Add(Name(*chp), 0, true, WithoutFile(e.what(), DisplayName(*chp)));
    return;
  }
  try {
    if (!SameBytes(CompileChapter(text, Name(*chp), dir_).bytes, data))
      Add(Name(bin), 0, false,
          "not the compiled form of " + Name(*chp) + " as it stands (the player runs " + Name(bin) +
              "): compile it again");
  } catch (const AuthoringError& e) {
    Add(Name(*chp), 0, false, "cannot be compiled (the player runs " + Name(bin) + "): " + e.what());
  }
}

bool Linter::SameBytes(const Bytes& bytes, ByteFile& f) {
  // Equal sizes keep the loop below inside `bytes`: the parts add up to the file's size, so `at`
  // plus a part cannot pass the end.
  if (f.Size() != static_cast<int64_t>(bytes.size())) return false;
  f.Seek(0);
  size_t at = 0;
  for (std::span<const uint8_t> part = f.Peek(); !part.empty(); part = f.Peek()) {
    if (!std::equal(part.begin(), part.end(), bytes.begin() + static_cast<long>(at))) return false;
    at += part.size();
    f.Advance(part.size());
  }
  return true;
}

void Linter::MenuLine(const std::string& file, const Line& l, bool compiled, bool isFirst) {
  if (menuSeen_ || !isFirst) {
    Add(file, l.number, true,
        "a second \"#M\": the player shows \"Menu has already been created!\" and ends the chapter");
    return;
  }
  // Set before the menu is read, so a menu that fails to load still counts and a later "#M" is
  // reported as the second.
  menuSeen_ = true;
  MenuData m;
  if (compiled) {
    // A compiled chapter carries the menu in the block behind the line, so a refusal is put at
    // that line. A text chapter names a file, and the refusal goes to that file as a whole.
    if (!Check(file, l.number, [&] {
          BlockReader r(l.blockBytes, file);
          m = ReadMenuBlock(r);
        }))
      return;
  } else {
    auto d = TypedFile(file, l.number, BlockFileName(l.text, BlockKind::Menu), "MNU");
    if (!d) return;
    if (!Check(d->name, 0, [&] { m = d->Read(ReadMenuFile); })) return;
  }
  for (size_t k = 0; k < m.items.size(); ++k) {
    const auto& ch = m.items[k].chapter;
    std::string base = FileBaseName(ch);
    // An empty base name is not looked up and counts as missing.
    auto p = base.empty() ? std::nullopt : Locate(ch);
    if (!p) {
      Add(file, l.number, true, "menu item " + std::to_string(k + 1) + " (\"" + T(m.items[k].caption) +
                                    "\"): chapter \"" + T(ch) + "\" is missing (" + T(base) + ".bin or " + T(base) + ".chp)");
      continue;
    }
    queue_.push_back({*p, false});
  }
  if (m.frameStyle > 9) Add(file, l.number, false, "menu frame style " + std::to_string(m.frameStyle) + " is not 0 to 9");
}

// Each return of nullopt has a finding behind it, so callers stop without adding their own. A
// wrong or absent signature is reported at the script line, one that cannot be read at the file
// itself.
std::optional<Linter::TypedInput> Linter::TypedFile(const std::string& file, size_t line, const std::string& wanted,
                                    const std::string& kind) {
  auto p = FindLessonFile(dir_, wanted);
  if (!p) {
    Add(file, line, true, wanted + " is missing");
    return std::nullopt;
  }
  auto f = Open(*p);
  if (!f) return std::nullopt;
  std::string sig;
  if (!Check(Name(*p), 0, [&] { sig = KindOf(*f); })) return std::nullopt;
  if (sig != kind) {
    Add(file, line, true, Name(*p) + " is not a \"" + kind + "\" file" +
                              (sig.empty() ? std::string(" (it has no kind signature)") : " (it is \"" + sig + "\")"));
    return std::nullopt;
  }
  return TypedInput{std::move(f), Name(*p)};
}

void Linter::ScreenLine(const std::string& file, const Line& l) {
  // "#GT,intro" becomes ",intro", then "intro", then "INTRO". Without a comma all that follows
  // "#GT" is the key. The line must have at least three characters, or substr throws.
  std::string key = l.text.substr(3);
  auto c = key.find(',');
  if (c != std::string::npos) key.erase(0, c + 1);
  key = ToUpperText(key);
  if (!libraryLoaded_) {
    // Set before the attempt, so a library that is missing or refused is reported once; later
    // "#GT" lines then find `library_` empty and return quietly.
    libraryLoaded_ = true;
    std::string wanted = "SCREENS.SCR";
    auto d = TypedFile(file, l.number, wanted, "SCR");
    if (!d) return;
    ScreenLibraryData lib;
    if (Check(d->name, 0, [&] { lib = d->Read(ReadScreenLibrary); })) {
      library_ = lib;
      libraryName_ = d->name;
      for (const auto& s : lib.screens)
        if (ToUpperText(s.name) != s.name)
          Add(libraryName_, 0, false, "screen name \"" + T(s.name) +
                                          "\" has lower-case letters: \"#GT\" keys are upper-cased, so it is never shown");
    }
  }
  if (!library_) return;
  for (const auto& s : library_->screens)
    if (s.name == key) return;
  Add(file, l.number, true, "no screen named \"" + T(key) + "\" in " + libraryName_ +
                                " (\"That screen is not on file!\")");
}

const TopicFileData* Linter::Topics(const std::string& file, size_t line, const std::string& kind) {
  // Only the first call for a kind reads the file and reports on it. Later calls return the stored
  // data, or nullptr without a second finding when the first attempt failed.
  if (!topicsTried_.insert(kind).second) return topics_.count(kind) ? &topics_[kind] : nullptr;
  // The player cuts the name to 12 characters.
  const std::string full = std::string(LessonBaseName) + (kind == "HLP" ? ".hlp" : ".hyp");
  const std::string wanted = TopicFileName(LessonBaseName, kind == "HLP" ? 1 : 2);
  if (wanted != full)
    Add(file, line, true, full + " is longer than 12 characters: the player looks for " + wanted);
  topicNames_[kind] = wanted;
  auto d = TypedFile(file, line, wanted, kind);
  if (!d) return nullptr;
  // From here on messages use the name as found on disk, which may differ in case from the name
  // looked for.
  topicNames_[kind] = d->name;
  TopicFileData t;
  if (!Check(d->name, 0, [&] { t = d->Read(ReadTopicFile); })) return nullptr;
  if (t.entries.empty()) Add(d->name, 0, false, "the file has no entries");
  for (const auto& e : t.entries)
    if (e.topic.height > 22 || e.topic.width > 75)
      Add(d->name, 0, false, "the topic of \"" + T(e.word) + "\" (" + std::to_string(e.topic.height) + " x " +
                                   std::to_string(e.topic.width) + ") does not fit the screen (22 x 75): the player cuts its window to the screen");
  // Callers may keep the returned pointer: adding the other kind to a std::map moves no element,
  // and each kind is stored at most once.
  topics_[kind] = std::move(t);
  return &topics_[kind];
}

}  // namespace lint
}  // namespace quill::authoring
