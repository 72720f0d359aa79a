/*
 * Converts the chapter menu between its stored bytes and MenuData. Reader and writer of the block
 * mirror each other: item count, three texts, nine style bytes, then the items, so a change of
 * order or text limit on one side needs the same on the other. The whole-file functions only put
 * the signature in front.
 */
#include "files/menu_file.h"

namespace quill {

MenuData ReadMenuBlock(BlockReader& r) {
  MenuData m;
  // Taken before the count is read, so a failure is reported at the count itself.
  int64_t at = r.Pos();
  int count = r.Byte("the item count");
  if (count > kMenuMaxChapters)
    r.Fail(at, "the menu has " + std::to_string(count) + " items; at most " + std::to_string(kMenuMaxChapters) +
                   " fit");
  m.title = r.Counted(40, "the menu title");
  m.heading1 = r.Counted(40, "the first heading line");
  m.heading2 = r.Counted(40, "the second heading line");
  m.titleFg = r.Byte("the title foreground");
  m.titleBg = r.Byte("the title background");
  m.pageBg = r.Byte("the page background");
  m.highlightFg = r.Byte("the highlight foreground");
  m.highlightBg = r.Byte("the highlight background");
  m.itemFg = r.Byte("the item foreground");
  m.boxBg = r.Byte("the box background");
  m.frameFg = r.Byte("the frame foreground");
  m.frameStyle = r.Byte("the frame style");
  // Counts from 1 for the error texts; a count of 0 leaves the menu without items.
  for (int i = 1; i <= count; ++i) {
    MenuItem it;
    std::string n = std::to_string(i);
    it.caption = r.Counted(30, "the caption of item " + n);
    it.chapter = r.Counted(12, "the chapter name of item " + n);
    m.items.push_back(it);
  }
  return m;
}

void WriteMenuBlock(BlockWriter& w, const MenuData& m) {
  w.Byte(static_cast<uint8_t>(m.items.size()));
  w.Counted(m.title, 40);
  w.Counted(m.heading1, 40);
  w.Counted(m.heading2, 40);
  // ReadMenuBlock checks none of these values, so two swapped here would load as wrong colours
  // without an error.
  for (uint8_t b : {m.titleFg, m.titleBg, m.pageBg, m.highlightFg, m.highlightBg, m.itemFg, m.boxBg,
                    m.frameFg, m.frameStyle})
    w.Byte(b);
  for (const auto& it : m.items) {
    w.Counted(it.caption, 30);
    w.Counted(it.chapter, 12);
  }
}

MenuData ReadMenuFile(BlockReader& r) {
  r.Signature(kind::Menu, "chapter menu file");
  return ReadMenuBlock(r);
}

Bytes MenuFileBytes(const MenuData& m) {
  BlockWriter w;
  w.Signature(kind::Menu);
  WriteMenuBlock(w, m);
  return std::move(w.Out());
}

}  // namespace quill
