#include "state/chapter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "files/byte_scan.h"
#include "files/line_codec.h"
#include "files/paths.h"
#include "files/script_language.h"

namespace quill {

namespace {

constexpr int kMessageDelayMs = 10000;
constexpr size_t kMaxFileNameLength = 255;
constexpr size_t kMaxBaseNameLength = 8;

// The base name of a chapter name as a script gives it: no drive, no
// directory, no extension, at most 8 characters.
std::string FileBaseName(std::string_view name) {
  size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name.substr(0, kMaxBaseNameLength));
}

// Finds the chapter named by FileName in the lesson folder and remembers
// where it is; every open of the chapter goes through here.
const std::filesystem::path& ResolveChapter(LessonState& s) {
  auto found = s.folder.Find(s.dir, s.FileName);
  if (!found) {
    throw RuntimeError(ioerr::FileNotFound, s.FileName + ": file not found");
  }
  s.ChapterPath = *found;
  return s.ChapterPath;
}

void ResetChapterCounters(LessonState& s) {
  s.ChapterDone = false;
  s.PageCount = 0;
  s.HyperwordCount = 0;
}

// The header of a compiled chapter, read whole before it replaces the
// tables, so a refused header leaves them as they were.
struct CompiledHeader {
  std::array<int32_t, kMaxPageEntries + 1> pages{};
  std::array<QuestionRecord, kMaxQuestion + 1> questions{};
};

// Reads the header behind the signature. False when it does not fit the
// tables; a header that ends early raises ReadPastEnd.
bool ReadCompiledHeader(ByteFile& f, CompiledHeader& h) {
  int pageEntries = f.ReadByte();
  if (pageEntries > kMaxPageEntries) return false;
  for (int k = 1; k <= pageEntries; ++k) h.pages[k] = f.ReadInt32();

  int q = f.ReadInt16();
  if (q > kMaxQuestion) return false;
  if (q >= 0) {
    for (int i = 0; i <= q; ++i) h.questions[i].qOffset = f.ReadInt32();
    for (int i = 0; i <= q; ++i) h.questions[i].cOffset = f.ReadInt32();
    for (int i = 0; i <= q; ++i) {
      QuestionRecord& r = h.questions[i];
      int answers = f.ReadByte();
      if (answers > kMaxAnswers) return false;
      r.answerCount = static_cast<uint8_t>(answers);
      for (int k = 1; k <= answers; ++k) r.answers[k] = f.ReadInt32();
    }
  }
  return true;
}

// The largest header the tables allow still ends before the body, so a
// header within the limits never runs into it.
static_assert(4 + 1 + 4 * kMaxPageEntries + 2 + (kMaxQuestion + 1) * (4 + 4 + 1 + 4 * kMaxAnswers) <=
              kChapterBodyOffset);

// Going back a page never asks for a mark the text index does not keep.
static_assert(TextPageMarks::kMaxMarks >= std::numeric_limits<decltype(LessonState::PageCount)>::max() - 1u);

}  // namespace

void NoteNonRegular(LessonState& s, std::string_view name) {
  const size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  const std::string what = NonRegularEntry(s.dir, name);
  if (what.empty()) return;
  std::string note = std::string(name) + " is " + what + ", not a lesson file: it counts as missing";
  if (std::find(s.notes.begin(), s.notes.end(), note) == s.notes.end()) s.notes.push_back(std::move(note));
}

void ReportMissingFile(LessonState& s, std::string_view name) {
  std::string shown(name.substr(0, kMaxFileNameLength));
  s.tk.ClearScreen();
  s.tk.MessageWriteLine("ERROR - Unable to find the file " + shown + ".");
  s.tk.Delay(kMessageDelayMs);
  s.tk.ClearScreen();
}

void ReportBadFormat(LessonState& s) {
  s.tk.ClearScreen();
  s.tk.MessageWriteLine("ERROR - The file is not in the correct format.");
  s.tk.Delay(kMessageDelayMs);
  s.tk.ClearScreen();
}

void LocateChapter(LessonState& s) {
  s.FileName = FileBaseName(s.FileName);
  s.ChapterPath.clear();
  if (!s.FileName.empty()) {
    for (const char* ext : {".bin", ".chp"}) {
      if (auto found = s.folder.Find(s.dir, s.FileName + ext)) {
        s.FileName += ext;
        s.ChapterPath = *found;
        return;
      }
    }
    for (const char* ext : {".bin", ".chp"}) NoteNonRegular(s, s.FileName + ext);
  }
  ReportMissingFile(s, s.FileName);
  s.ChapterDone = true;
}

void CheckChapterKind(LessonState& s) {
  s.CompiledChapter = false;
  s.DataFile.Open(ResolveChapter(s));
  // A file too short to hold a signature can only be a (very short) text
  // chapter such as "#X" and a line end.
  std::vector<uint8_t> first;
  if (s.DataFile.Size() >= 4) first = s.DataFile.Read(4);
  s.DataFile.Close();

  switch (ChapterFormOf(first)) {
    case ChapterForm::Compiled: s.CompiledChapter = true; break;
    case ChapterForm::OtherKind:
      ReportBadFormat(s);
      s.ChapterDone = true;
      break;
    case ChapterForm::Text: break;
  }
}

void OpenChapter(LessonState& s) {
  CheckChapterKind(s);
  if (s.ChapterDone) return;
  if (s.CompiledChapter)
    OpenCompiledChapter(s);
  else
    OpenTextChapter(s);
}

void OpenTextChapter(LessonState& s) {
  s.ChapterText.Open(ResolveChapter(s));
  s.ChapterText.OnSkipStep([&tk = s.tk] { tk.Host().Checkpoint(); });
  s.TextMarks.Clear();
  ResetChapterCounters(s);
}

void OpenCompiledChapter(LessonState& s) {
  s.DataFile.Open(ResolveChapter(s));
  s.DataFile.Seek(4);
  CompiledHeader header;
  if (!ReadCompiledHeader(s.DataFile, header)) {
    s.DataFile.Close();
    ReportBadFormat(s);
    s.ChapterDone = true;
    return;
  }
  // The tables belong to this chapter alone: entries it does not define
  // are zero, never left over from the chapter before.
  s.PageTable = header.pages;
  s.QuestionTable = header.questions;
  ResetChapterCounters(s);
  // Whatever lies between the header and the body is not read.
  s.DataFile.Seek(kChapterBodyOffset);
}

void ReadScriptLine(LessonState& s) {
  if (s.CompiledChapter)
    ReadCompiledLine(s);
  else
    ReadTextLine(s);
}

void ReadTextLine(LessonState& s) {
  // The end of the file ends the chapter as "#X" would; the empty line
  // given with it is the last line the chapter loop dispatches.
  if (s.ChapterText.AtEnd()) {
    s.CurrentLine.clear();
    s.ChapterDone = true;
    return;
  }
  const int64_t start = s.ChapterText.Position();
  s.ChapterText.ReadLine(kMaxLineLength, s.CurrentLine);
  s.TextMarks.Note(start, s.ChapterText.Position(), s.CurrentLine);
}

void ReadCompiledLine(LessonState& s) {
  // The stored bytes of the line up to its end byte, part by part as the
  // file's buffer holds them. A line longer than the record keeps its first
  // characters; the rest is read all the same so the next line starts in
  // the right place, and counts for the end mark and the hard space.
  constexpr uint8_t kEnd = ShiftByte(LineEndByte);
  std::string& line = s.CurrentLine;
  line.clear();
  CompiledLineMarks marks;
  for (;;) {
    const std::span<const uint8_t> part = s.DataFile.Peek();
    // A file that ends before the line end fails here, as a read past its
    // end.
    if (part.empty()) s.DataFile.ReadByte();
    const void* at = std::memchr(part.data(), kEnd, part.size());
    const size_t n = at ? static_cast<size_t>(static_cast<const uint8_t*>(at) - part.data()) : part.size();
    const size_t had = line.size();
    const size_t keep = std::min(n, static_cast<size_t>(kMaxLineLength) - had);
    line.resize(had + keep);
    TakeCompiledPart(part.data(), n, part.size(), line.data() + had, keep, marks);
    s.DataFile.Advance(at ? n + 1 : n);
    if (at) break;
    // The rest of an over-long line goes by a buffer at a time; the reader
    // can stop the player between the steps.
    if (line.size() >= kMaxLineLength) s.tk.Host().Checkpoint();
  }
  // "#X" ends the chapter when it is the last "#" of the line (anywhere in
  // it, the part beyond the record included) and the line has no hard space;
  // a "#" just before the end byte is followed by that byte.
  if (!marks.hardSpace && marks.afterHash == 'X') s.ChapterDone = true;
}

void PageBack(LessonState& s) {
  if (s.PageCount < 2) return;
  if (s.CompiledChapter) {
    int page = s.PageCount - 1;
    // No table entry for that page (more pages than the table holds, or an
    // entry outside the body): stay where we are, as on the first page.
    if (page > kMaxPageEntries || s.PageTable[page] < kChapterBodyOffset) return;
    s.PageCount = static_cast<uint16_t>(page);
    s.DataFile.Close();
    s.DataFile.Open(s.ChapterPath);
    s.DataFile.Seek(s.PageTable[page]);
    return;
  }

  // The text form goes to the line behind the (PageCount - 1)th exact "%"
  // line of the file. Where the marks lie is known for the part of the
  // file read so far; beyond it they are searched for, once.
  s.tk.MoveCursor(20, 12);
  const size_t target = s.PageCount - 1u;
  TextPageMarks& marks = s.TextMarks;
  s.ChapterText.Close();
  s.ChapterText.Open(s.ChapterPath);
  if (marks.behind.size() < target) {
    s.ChapterText.Seek(marks.scanned);
    std::string line;
    while (marks.behind.size() < target && !s.ChapterText.AtEnd()) {
      const int64_t start = s.ChapterText.Position();
      s.ChapterText.ReadLine(kMaxLineLength, line);
      marks.Note(start, s.ChapterText.Position(), line);
    }
  }
  if (marks.behind.size() < target) {
    // Fewer exact "%" lines than pages counted: start the chapter over.
    s.ChapterText.Seek(0);
    s.PageCount = 0;
    return;
  }
  s.ChapterText.Seek(marks.behind[target - 1]);
  s.PageCount = static_cast<uint16_t>(target);
}

void CloseChapter(LessonState& s) {
  if (s.CompiledChapter)
    s.DataFile.Close();
  else
    s.ChapterText.Close();
}

bool OpenTypedFile(LessonState& s, const std::string& fileName, std::string_view kindLetters) {
  auto found = s.folder.Find(s.dir, fileName);
  if (!found) {
    NoteNonRegular(s, fileName);
    ReportMissingFile(s, fileName);
    s.ChapterDone = true;
    return false;
  }
  s.DataFile.Open(*found);
  auto bytes = s.DataFile.Read(4);  // a file shorter than its signature fails here
  if (SignatureOf(bytes) != kindLetters) {
    s.DataFile.Close();
    ReportBadFormat(s);
    s.ChapterDone = true;
    return false;
  }
  return true;
}

}  // namespace quill
