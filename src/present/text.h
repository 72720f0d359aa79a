// The text renderer with its inline markup, the colour and cursor state, the
// argument readers shared by every command handler, and "#C", "#R", "#T".
#pragma once

#include <string_view>

#include "state/state.h"

namespace quill {

void RenderTextLine(LessonState& s);
void TypeChar(LessonState& s, uint8_t c);
void MarkHyperword(LessonState& s);
void ApplyMarkupCode(LessonState& s);
void SetColours(LessonState& s, uint8_t fg, uint8_t bg);
void ReadColourPair(LessonState& s, uint8_t defaultFg, uint8_t defaultBg);
void ReadNumberPair(LessonState& s);
void ReadNumber(LessonState& s);
uint8_t VisibleLength(const LessonState& s);
void CentreLine(LessonState& s, uint8_t width);
void ShowTitleBar(LessonState& s);  // "#T"
void PlaceCursor(LessonState& s);   // "#C"
void PlaceRow(LessonState& s);      // "#R"

}  // namespace quill
