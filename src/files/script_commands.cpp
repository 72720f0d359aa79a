#include "files/script_commands.h"

#include <algorithm>
#include <array>
#include <string>

#include "files/script_language.h"

namespace quill {

namespace {

using R = FollowingRule;

constexpr std::array<ScriptCommand, 36> kCommands{{
    {'A', 'R', "#AR,c,n", "#AR,0,{n}", R::Field, 2, 255, true, true},
    {'A', 'H', "#AH,c,n", "#AH,0,{n}", R::Field, 2, 255, true, true},
    {'A', 'P', "#AP,c,n", "#AP,0,{n}", R::Field, 2, 255, true, true},
    {'A', 'L', "#AL,n[,fg,bg]", "#AL,{n}", R::Field, 1, 255, true},
    {'A', 'C', "#AC,x,y,fg,bg[,caption]", "", R::None},
    {'A', 'B', "#AB,n[,fg,bg]", "#AB,{n}", R::Field, 1, 3, false},
    {'B', 'N', "#BN,x1,y1,x2,y2,style,grow,centre,lines[,fg,bg]", "#BN,5,5,75,24,1,0,0,{n}", R::Field, 8, 255, true},
    {'B', 'O', "#BO,x1,y1,x2,y2,style,grow,centre,lines[,fg,bg]", "#BO,5,5,75,24,1,0,0,{n}", R::Field, 8, 255, true},
    {'C', 0, "#Ccol[,Rrow]", "", R::None},
    {'D', 0, "#Dseconds", "", R::None},
    {'E', 'F', "#EF[,fg,bg]", "", R::None},
    {'E', 'W', "#EW[,fg,bg]", "", R::None},
    {'E', 'S', "#ES,x1,y1,x2,y2[,fg,bg]", "", R::None},
    {'E', 'L', "#EL,row[,fg,bg]", "", R::None},
    {'G', 'T', "#GT,NAME", "", R::None},
    {'H', 'F', "#HF,x1,y1,x2,y2,code[,fg,bg]", "", R::None},
    {'H', 'H', "#HH,x1,row,x2,style[,fg,bg]", "", R::None},
    {'H', 'V', "#HV,col,y1,y2,style[,fg,bg]", "", R::None},
    {'H', 'P', "#HP,shape,way,x,y[,fg,bg]", "", R::None},
    {'H', 'S', "#HS,x1,y1,x2,y2[,fg,bg]", "", R::None},
    {'M', 0, "#MNAME", "", R::None},
    {'N', 'E', "#NE", "", R::None},
    {'N', 'D', "#ND", "", R::None},
    {'N', 'C', "#NC", "", R::None},
    {'N', 'B', "#NB", "", R::None},
    {'Q', 'T', "#QT,Q|T,NAME", "", R::None},
    {'Q', 'Q', "#QQ,R|B,n", "#QQ,R,{n}", R::TypedQuestion, 0, 257, false},
    {'Q', 'M', "#QM,A,q,n|#QM,L,q|#QM,C,q", "#QM,A,0,{n}", R::Choices, 0, 6, false},
    {'R', 0, "#Rrow", "", R::None},
    {'S', 'S', "#SS,way,x1,y1,x2,y2,times", "", R::None},
    {'S', 'K', "#SK,S|D,n|#SK,R,way,n|#SK,P,way,n,x1,y1,x2,y2[,x,y]", "", R::None},
    {'S', 'M', "#SM,C|D,x1,y1,x2,y2,x,y", "", R::None},
    {'T', 0, "#T[fg,bg,]Title", "", R::None},
    {'U', 0, "#Uprogram[,parameters]", "", R::None},
    {'W', 0, "#W[N][P][H]", "", R::None},
    {'X', 0, "#X", "", R::None},
}};

// The argument fields after the sub-letter's comma, each read as the
// player's argument readers read a number: up to the next comma.
std::string_view Field(std::string_view rest, int index) {
  for (int k = 1; k < index; ++k) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  return rest.substr(0, rest.find(','));
}

// The second number of a pair: the text between the first and the second
// comma, or the whole text when no comma ends the first.
uint8_t PairSecond(std::string_view pair) {
  const size_t comma = pair.find(',');
  return NumberByte(comma == std::string_view::npos ? pair : Field(pair.substr(comma + 1), 1));
}

// The text after the sub-letter: everything behind the first comma (none
// without one).
std::string_view Arguments(std::string_view line) {
  const size_t comma = line.find(',', 2);
  return comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
}

}  // namespace

std::span<const ScriptCommand> ScriptCommands() { return kCommands; }

bool ScriptFamilyKnown(char family) {
  return std::any_of(kCommands.begin(), kCommands.end(), [&](const ScriptCommand& c) { return c.family == family; });
}

const ScriptCommand* FindScriptCommand(std::string_view line) {
  if (line.size() < 2 || line[0] != '#') return nullptr;
  const char family = line[1];
  const char sub = line.size() > 2 ? line[2] : 0;
  for (const ScriptCommand& c : kCommands)
    if (c.family == family && (c.sub == 0 || c.sub == sub)) return &c;
  return nullptr;
}

int FollowingLines(std::string_view line) {
  const ScriptCommand* c = FindScriptCommand(line);
  if (!c) return 0;
  const std::string_view args = Arguments(line);
  switch (c->rule) {
    case R::None: return 0;
    case R::Field:
      return std::min<int>(c->pairSecond ? PairSecond(args) : NumberByte(Field(args, c->countField)), c->maxLines);
    case R::TypedQuestion: {
      // The form letter, then n: the rest of the line after its comma, read
      // whole (a blank or a further comma after n makes it 0).
      if (args.empty()) return 0;
      const char form = args[0];
      const size_t comma = args.find(',');
      const int n = comma == std::string_view::npos ? 0 : NumberByte(args.substr(comma + 1));
      if (form == 'R') return n + 2;
      if (form == 'B') return std::min(n, 12) + 2;
      return 0;
    }
    case R::Choices: {
      // The action letter, then the pair "q,n".
      if (args.empty() || args[0] != 'A') return 0;
      const size_t comma = args.find(',');
      return std::min<int>(PairSecond(comma == std::string_view::npos ? args : args.substr(comma + 1)), c->maxLines);
    }
  }
  return 0;
}

}  // namespace quill
