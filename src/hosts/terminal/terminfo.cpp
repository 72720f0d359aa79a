#include "hosts/terminal/terminfo.h"

// The low-level terminfo interface only: the screen is written by our own
// encoder, so the curses screen library is not linked at all.
#include <term.h>

#include <cstdlib>
#include <stdexcept>

namespace quill {
namespace {

// Terminfo delays ("$<5>", "$<2*/>"): the terminals this host writes to do
// not need them and a NUL run would only cost bytes.
std::string StripPadding(const char* s) {
  std::string out;
  for (size_t i = 0; s[i];) {
    if (s[i] == '$' && s[i + 1] == '<') {
      size_t j = i + 2;
      while (s[j] && s[j] != '>') ++j;
      if (s[j] == '>') {
        i = j + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::string Str(const char* cap, bool strip = true) {
  const char* s = tigetstr(const_cast<char*>(cap));
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return strip ? StripPadding(s) : std::string(s);
}

bool Flag(const char* cap) { return tigetflag(const_cast<char*>(cap)) > 0; }

}  // namespace

std::string TermInfo::Param(const std::string& format, int a) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a);
  return s ? StripPadding(s) : std::string();
}

std::string TermInfo::Param(const std::string& format, int a, int b) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? StripPadding(s) : std::string();
}

TermInfo LoadTermInfo(int fd) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    throw std::runtime_error("TERM is not set; set it to the type of your terminal");
  }
  int err = 0;
  if (setupterm(term, fd, &err) != 0 || err != 1) {
    throw std::runtime_error(std::string("the terminal type \"") + term +
                             "\" is not known; set TERM to the type of your terminal");
  }
  TermInfo t;
  t.name = term;
  // Formats keep their padding marks until they are filled in.
  t.cup = Str("cup", false);
  t.hpa = Str("hpa", false);
  t.vpa = Str("vpa", false);
  t.cuf = Str("cuf", false);
  t.cub = Str("cub", false);
  t.cud = Str("cud", false);
  t.cuu = Str("cuu", false);
  t.setaf = Str("setaf", false);
  t.setab = Str("setab", false);
  t.cuf1 = Str("cuf1");
  t.cub1 = Str("cub1");
  t.cud1 = Str("cud1");
  t.cuu1 = Str("cuu1");
  t.cr = Str("cr");
  t.clear = Str("clear");
  t.el = Str("el");
  t.sgr0 = Str("sgr0");
  t.bold = Str("bold");
  t.blink = Str("blink");
  t.rev = Str("rev");
  t.smacs = Str("smacs");
  t.rmacs = Str("rmacs");
  t.enacs = Str("enacs");
  t.acsc = Str("acsc");
  t.smcup = Str("smcup");
  t.rmcup = Str("rmcup");
  t.rmkx = Str("rmkx");
  t.civis = Str("civis");
  t.cnorm = Str("cnorm");
  t.smam = Str("smam");
  t.bel = Str("bel");
  t.kmous = Str("kmous");
  t.am = Flag("am");
  t.xenl = Flag("xenl");
  t.bce = Flag("bce");
  t.msgr = Flag("msgr");
  // Some descriptions of terminals that wrap (tmux, screen, the Linux
  // console) do not say how to turn wrapping back on, so a program that
  // turned it off would leave it off. A terminal that takes ECMA-48 cursor
  // addressing takes DEC's autowrap mode too.
  if (t.am && t.smam.empty() && t.cup.rfind("\033[", 0) == 0) t.smam = "\033[?7h";
  t.colors = tigetnum(const_cast<char*>("colors"));
  if (t.colors < 0) t.colors = 0;
  // A hard-copy or "dumb" terminal draws garbage: the screen needs the
  // cursor placed anywhere and the screen cleared.
  if (Flag("hc") || t.cup.empty() || t.clear.empty()) {
    FreeTermInfo();
    throw std::runtime_error(std::string("the terminal type \"") + term +
                             "\" cannot place the cursor; set TERM to the type of your terminal");
  }
  return t;
}

void FreeTermInfo() {
  if (cur_term) {
    del_curterm(cur_term);
    cur_term = nullptr;
  }
}

}  // namespace quill
