#include "authoring/preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "authoring/binary.h"
#include "authoring/render.h"
#include "files/menu_file.h"
#include "toolkit/cp437.h"
#include "toolkit/text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace quill::authoring {
namespace {

// A private folder for the key scripts and the runs, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "quillmark-preview-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw AuthoringError(std::string("cannot make a scratch folder: ") + std::strerror(errno));
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct PlayResult {
  int status = -1;
  std::vector<Snapshot> snaps;
  std::string err;
  // The player's word on its last wait for the reader, from its transcript:
  // "> Menu: ...", "> Buttons: ..." and so on.
  std::string lastWait;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The answer to one wait: keys pressed from just after the moment the
// lesson began to wait. A key pressed earlier could be taken by what the
// lesson does before it waits (a timed pause that a key cuts short).
struct Answer {
  int64_t waitT = 0;  // the virtual time of the wait
  std::vector<std::string> keys;
};

// The key script of the answers: the first key of each is timed to 1 ms
// after its wait began (measured from the moment the previous answer's
// first key was due: later keys of an answer follow at once, so it is never
// late); the others follow untimed.
std::vector<std::string> KeyScript(const std::vector<Answer>& answers) {
  std::vector<std::string> items;
  int64_t base = 0;
  for (const auto& a : answers) {
    items.push_back("wait " + std::to_string(std::max<int64_t>(1, a.waitT + 1 - base)));
    items.insert(items.end(), a.keys.begin(), a.keys.end());
    base = a.waitT + 1;
  }
  return items;
}

// Timed snapshots after the last answer, a second apart for two minutes:
// a screen they find unchanged for two seconds or more, before the lesson
// next waits for a key, is a wait that ends by itself (a results screen, a
// window that closes after a while, the closing screen).
constexpr int kSampleMs = 1000;
constexpr int kSamples = 120;
constexpr int kHeldSamples = 3;
constexpr const char* kSampleLabel = "~held";

std::vector<std::string> WithSampler(std::vector<std::string> items) {
  for (int i = 0; i < kSamples; ++i) {
    items.push_back("wait " + std::to_string(kSampleMs));
    items.push_back(std::string("snap ") + kSampleLabel);
  }
  return items;
}

// One headless run of the lesson with `keys`, host commands off.
PlayResult Play(const fs::path& player, const fs::path& lesson, const std::vector<std::string>& keys,
                const ScratchDir& scratch) {
  const fs::path keyFile = scratch.Path() / "keys.txt", outFile = scratch.Path() / "run.jsonl",
                 errFile = scratch.Path() / "stderr.txt", transcriptFile = scratch.Path() / "transcript.txt";
  {
    std::ofstream k(keyFile, std::ios::binary | std::ios::trunc);
    for (const auto& item : keys) k << item << "\n";
    if (!k) throw AuthoringError(DisplayName(keyFile) + ": cannot be written");
  }
  std::vector<std::string> args{player.string(), "--headless", "--no-commands", "--mute",
                                "--keys",        keyFile.string(), "--out", outFile.string(),
                                "--transcript",  transcriptFile.string(), lesson.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw AuthoringError(DisplayName(player) + ": cannot be run: " + std::strerror(err));
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  PlayResult r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  r.err = ReadText(errFile);
  const std::string out = ReadText(outFile);
  if (!out.empty()) r.snaps = ReadSnapshots(Bytes(out.begin(), out.end()), DisplayName(outFile));
  const std::string transcript = ReadText(transcriptFile);
  for (size_t at = 0; at < transcript.size();) {
    size_t end = transcript.find('\n', at);
    if (end == std::string::npos) end = transcript.size();
    if (transcript.compare(at, 2, "> ") == 0) r.lastWait = transcript.substr(at, end - at);
    at = end + 1;
  }
  return r;
}

// The chapter menus of the lesson folder (its .MNU files), to know a menu
// page when it is shown.
std::vector<MenuData> LessonMenus(const fs::path& lesson) {
  std::vector<MenuData> menus;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(lesson, ec)) {
    if (!entry.is_regular_file(ec) || ToLowerText(entry.path().extension().string()) != ".mnu") continue;
    try {
      const Bytes data = ReadFileBytes(entry.path());
      menus.push_back(ReadWhole(ReadMenuFile, data, DisplayName(entry.path())));
    } catch (const AuthoringError&) {
      // A damaged menu is lint's to report; its page is then an ordinary one.
    }
  }
  return menus;
}

std::string RowBytes(const ScreenCells& cells, int row) {
  std::string s;
  for (int col = 1; col <= kCols; ++col) s.push_back(static_cast<char>(cells.Ch(col, row)));
  return s;
}

// A chapter menu that the player says it waits on but that no .MNU file of
// the folder holds (a menu inside a compiled chapter): its entries as the
// transcript names them, QUIT last (the lit mark is dropped, so the menu is
// the same whichever entry is lit). None for any other wait.
std::optional<std::vector<std::string>> MenuOfTranscript(const std::string& lastWait) {
  const std::string lead = "> Menu: ";
  if (lastWait.compare(0, lead.size(), lead) != 0) return std::nullopt;
  std::string list = lastWait.substr(lead.size());
  const std::string lit = " (highlighted)";
  if (const size_t at = list.find(lit); at != std::string::npos) list.erase(at, lit.size());
  std::vector<std::string> entries;
  for (size_t at = 0;;) {
    const size_t comma = list.find(", ", at);
    entries.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return entries;
}

// The menu whose title and every caption the screen shows, if any.
const MenuData* MenuOnScreen(const std::vector<MenuData>& menus, const ScreenCells& cells) {
  std::string all;
  for (int row = 1; row <= kRows; ++row) all += RowBytes(cells, row) + "\n";
  for (const auto& m : menus) {
    bool shown = !m.items.empty() && (m.title.empty() || all.find(m.title) != std::string::npos);
    for (const auto& item : m.items) shown = shown && all.find(item.caption) != std::string::npos;
    if (shown) return &m;
  }
  return nullptr;
}

std::string ScreenKey(const ScreenCells& c) {
  return std::string(c.ch.begin(), c.ch.end()) + std::string(c.attr.begin(), c.attr.end());
}

std::string Numbered3(size_t k) {
  std::string n = std::to_string(k);
  return std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n;
}

// The screens the lesson held by itself after the last answer, in order,
// leaving out `next` (the screen of the next wait for a key, if any).
std::vector<ScreenCells> HeldScreens(const PlayResult& run, const ScreenCells* next) {
  std::vector<ScreenCells> held;
  std::string last;
  int streak = 0;
  std::string runKey;
  for (const auto& s : run.snaps) {
    if (s.label != kSampleLabel) continue;
    const std::string key = ScreenKey(s.cells);
    streak = key == runKey ? streak + 1 : 1;
    runKey = key;
    if (streak == kHeldSamples && key != last && (!next || key != ScreenKey(*next))) {
      held.push_back(s.cells);
      last = key;
    }
  }
  return held;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) AppendUtf8(out, c == 0 ? U' ' : Cp437ToUnicode(c));
  return out;
}

std::string PageCaption(const PreviewPage& p) {
  if (p.closing) return "the closing screen";
  return p.page == 0 ? "chapter menu \"" + p.chapter + "\"" : p.chapter + ", page " + std::to_string(p.page);
}

// Answers that may take a wait on when Enter leads back to a page already
// shown: a typed answer that must not be empty, the next marker of a quiz
// that asks again until it is answered right, a box closed by Esc.
std::vector<std::string> OtherAnswer(size_t k) {
  if (k == 0) return {"type a", "Enter"};
  if (k <= 9) {
    std::vector<std::string> keys(k, "Space");
    keys.push_back("Enter");
    return keys;
  }
  return {"Esc"};
}
constexpr size_t kOtherAnswers = 11;

// The pause bar is the player's own: its CONTINUE button on the bottom row.
// CONTINUE is its first sensible choice and the only one preview makes, so
// that a page that comes back is a loop, not a way out through QUIT.
bool PauseBarShown(const ScreenCells& cells) {
  return RowBytes(cells, kRows).find("CONTINUE") != std::string::npos;
}

std::string Pages(size_t n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

// The style of the contact sheets: pictures at half size, side by side.
constexpr const char* kSheetStyle =
    "main{display:flex;flex-wrap:wrap;gap:1em}\nfigure{margin:0}\n"
    "img{width:360px;height:200px;display:block}\n"
    "figcaption{font-size:90%}\n.note{color:#FFFF55}\n";

void WriteSheet(const PreviewResult& r, const fs::path& outDir) {
  const std::string name = r.lesson.filename().empty() ? r.lesson.string() : r.lesson.filename().string();
  std::string body = "<h1>" + HtmlEscape(name) + "</h1>\n<p>" + Pages(r.pages.size()) +
                     (r.ended ? ", to the end of the lesson" : "") + ".</p>\n";
  if (!r.note.empty()) body += "<p class=\"note\">" + HtmlEscape(r.note) + "</p>\n";
  body += "<main>\n";
  for (const auto& p : r.pages)
    body += "<figure><a href=\"" + p.picture + "\"><img src=\"" + p.picture + "\" alt=\"" +
            HtmlEscape(PageCaption(p)) + "\"></a><figcaption>" + HtmlEscape(PageCaption(p)) +
            "</figcaption></figure>\n";
  body += "</main>\n";
  WriteOutputFile(outDir / "index.html", HtmlDocument(name, kSheetStyle, body), {});
}


bool Inside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai)
    if (ai == a.end() || *ai != *bi) return false;
  return true;
}

}  // namespace

PreviewResult PreviewLesson(const fs::path& lesson, const PreviewOptions& options) {
  std::error_code ec;
  if (!fs::is_directory(lesson, ec)) FailInFile(DisplayName(lesson), "not a lesson directory");
  if (Inside(options.outDir, lesson))
    FailInFile(DisplayName(options.outDir), "is inside the lesson " + DisplayName(lesson) +
                                                "; preview writes nothing there");
  fs::create_directories(options.outDir, ec);
  if (ec) FailInFile(DisplayName(options.outDir), "cannot be made: " + ec.message());

  ScratchDir scratch;
  const std::vector<MenuData> menus = LessonMenus(lesson);
  PreviewResult result;
  result.lesson = lesson;
  std::vector<Answer> answers;
  std::set<std::string> seen;
  std::map<const MenuData*, size_t> nextItem;
  // Menus known only from the transcript, by their entries.
  std::map<std::vector<std::string>, size_t> nextEntry;
  std::string chapter = "$yk";
  int page = 0;
  size_t retry = 0;  // which OtherAnswer the last page was given, + 1
  bool lastWasPauseBar = false;
  for (;;) {
    const PlayResult run = Play(options.player, lesson, KeyScript(answers), scratch);
    // The pages that end by themselves between the last answer and the next
    // wait (or the end).
    auto addHeld = [&](const ScreenCells* next) {
      const PlayResult sampled = Play(options.player, lesson, WithSampler(KeyScript(answers)), scratch);
      for (const ScreenCells& cells : HeldScreens(sampled, next)) {
        PreviewPage p;
        p.cells = cells;
        p.chapter = chapter;
        p.page = ++page;
        p.picture = Numbered3(result.pages.size() + 1) + ".png";
        WriteOutputFile(options.outDir / p.picture, PngOf(p.cells, *options.font), {});
        result.pages.push_back(std::move(p));
      }
    };
    if (run.status == 0) {
      // The last screen the lesson held before it ended is its closing screen.
      const size_t before = result.pages.size();
      addHeld(nullptr);
      if (result.pages.size() > before) result.pages.back().closing = true;
      result.ended = true;
      break;
    }
    const Snapshot* wait = nullptr;
    for (const auto& s : run.snaps)
      if (s.label == "end-of-input" || s.label == "max-time") wait = &s;
    if (run.status != 124 || !wait) {
      std::string why = run.err;
      while (!why.empty() && why.back() == '\n') why.pop_back();
      for (size_t at; (at = why.find('\n')) != std::string::npos;) why.replace(at, 1, "; ");
      result.note = "the lesson stopped (status " + std::to_string(run.status) + ")" + (why.empty() ? "" : ": " + why);
      break;
    }
    if (wait->label == "max-time") {
      result.note = "the lesson did not wait for the reader within an hour of its time";
      break;
    }
    // A chapter menu comes back as it was when a chapter ends; it is the
    // same page again only when it is to be answered the same way.
    const MenuData* menu = MenuOnScreen(menus, wait->cells);
    const std::optional<std::vector<std::string>> entries =
        menu ? std::nullopt : MenuOfTranscript(run.lastWait);
    const std::string key =
        ScreenKey(wait->cells) + (menu      ? "menu " + std::to_string(nextItem[menu])
                                  : entries ? "menu " + std::to_string(nextEntry[*entries])
                                            : std::string());
    if (seen.count(key) && !answers.empty() && !lastWasPauseBar && retry < kOtherAnswers) {
      // The last answer led back to a page already shown: take it back and
      // try another before calling the lesson a loop.
      answers.back().keys = OtherAnswer(retry);
      ++retry;
      continue;
    }
    if (seen.count(key)) {
      result.loops = true;
      result.note = "stopped at " + (result.pages.empty() ? std::string("the first page") : PageCaption(result.pages.back())) +
                    ": the lesson came back to a page it showed before, with the same screen (it loops)";
      break;
    }
    if (static_cast<int>(result.pages.size()) >= options.maxPages) {
      result.note = "stopped after " + std::to_string(options.maxPages) + " pages";
      break;
    }
    addHeld(&wait->cells);
    seen.insert(key);
    retry = 0;
    lastWasPauseBar = PauseBarShown(wait->cells);
    PreviewPage p;
    p.cells = wait->cells;
    answers.push_back({wait->t, {}});
    std::vector<std::string>& keys = answers.back().keys;
    if (menu) {
      p.chapter = Utf8(menu->title);
      size_t& next = nextItem[menu];
      if (next < menu->items.size()) {
        // The chapters in turn: from the first, right to the next one.
        keys.push_back("Home");
        for (size_t k = 0; k < next; ++k) keys.push_back("Right");
        keys.push_back("Enter");
        chapter = Utf8(menu->items[next].chapter);
        page = 0;
        ++next;
      } else {
        keys.push_back("Esc");  // the highlight on QUIT
        keys.push_back("Enter");
      }
    } else if (entries) {
      // The title bar names the menu; the entries, the chapters.
      std::string title = Utf8(RowBytes(wait->cells, 1));
      title.erase(0, title.find_first_not_of(' '));
      title.erase(title.find_last_not_of(' ') + 1);
      p.chapter = title;
      size_t& next = nextEntry[*entries];
      if (next + 1 < entries->size()) {
        keys.push_back("Home");
        for (size_t k = 0; k < next; ++k) keys.push_back("Right");
        keys.push_back("Enter");
        chapter = (*entries)[next];
        page = 0;
        ++next;
      } else {
        keys.push_back("Esc");  // the highlight on QUIT
        keys.push_back("Enter");
      }
    } else {
      p.chapter = chapter;
      p.page = ++page;
      keys.push_back("Enter");
    }
    p.picture = Numbered3(result.pages.size() + 1) + ".png";
    WriteOutputFile(options.outDir / p.picture, PngOf(p.cells, *options.font), {});
    result.pages.push_back(std::move(p));
  }
  WriteSheet(result, options.outDir);
  result.sheet = options.outDir / "index.html";
  return result;
}

std::vector<PreviewResult> PreviewLessons(const std::vector<fs::path>& lessons, const PreviewOptions& options,
                                          int jobs) {
  std::vector<PreviewResult> results(lessons.size());
  std::vector<std::string> errors(lessons.size());
  std::vector<std::string> folders;
  std::set<std::string> taken;
  for (const auto& l : lessons) {
    std::string name = fs::weakly_canonical(fs::absolute(l)).filename().string();
    if (name.empty()) name = "lesson";
    std::string unique = name;
    for (int k = 2; taken.count(unique); ++k) unique = name + "-" + std::to_string(k);
    taken.insert(unique);
    folders.push_back(unique);
  }
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < lessons.size();) {
      PreviewOptions o = options;
      o.outDir = options.outDir / folders[i];
      try {
        results[i] = PreviewLesson(lessons[i], o);
      } catch (const AuthoringError& e) {
        errors[i] = e.what();
      }
    }
  };
  std::vector<std::thread> threads;
  const size_t n = std::min<size_t>(lessons.size(), static_cast<size_t>(std::max(1, jobs)));
  for (size_t t = 0; t < n; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  for (const auto& e : errors)
    if (!e.empty()) throw AuthoringError(e);

  std::string body = "<h1>Lessons</h1>\n<main>\n";
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    const std::string link = folders[i] + "/index.html";
    body += "<figure><a href=\"" + link + "\">";
    if (!r.pages.empty()) body += "<img src=\"" + folders[i] + "/" + r.pages[0].picture + "\" alt=\"\">";
    body += "</a><figcaption><a href=\"" + link + "\">" + HtmlEscape(folders[i]) + "</a>, " +
            Pages(r.pages.size());
    if (!r.note.empty()) body += "<br><span class=\"note\">" + HtmlEscape(r.note) + "</span>";
    body += "</figcaption></figure>\n";
  }
  body += "</main>\n";
  const std::string html = HtmlDocument("Lessons", kSheetStyle, body);
  WriteOutputFile(options.outDir / "index.html", html, {});
  return results;
}

}  // namespace quill::authoring
