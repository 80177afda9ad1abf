// DrawText's layout: prefixes and tabs first, then line breaks, word breaks and ellipses.
#include "platform/win/TextLayout.h"

#include <algorithm>

namespace platform {

namespace {

// Counted in characters, not pixels.
constexpr int kTabStop = 8;
const char kEllipsis[] = "...";

// A character as drawn and whether it is the underlined mnemonic.
struct Glyph {
  // Carrying the mark with the character lets the mnemonic keep its place while prefixes are
  // removed and lines are split.
  char c;
  bool mark;
};
using Run = std::vector<Glyph>;

std::string TextOf(const Run& run, size_t from, size_t to) {
  std::string s;
  for (size_t k = from; k < to; ++k) s += run[k].c;
  return s;
}

// Makes the line from the half-open range [from, to). The underline is counted from the start of
// the line, not of the paragraph, and when several characters are marked the last one wins.
TextLine LineOf(const Run& run, size_t from, size_t to, const TextLayout::Measure& measure) {
  TextLine line;
  line.text = TextOf(run, from, to);
  line.width = measure(line.text);
  for (size_t k = from; k < to; ++k)
    if (run[k].mark) line.underline = int(k - from);
  return line;
}

// The paragraphs of the text after prefixes and tabs; one paragraph for a single line.
std::vector<Run> Paragraphs(const std::string& text, UINT format) {
  // Starting with one paragraph means that empty text still gives one empty line. Likewise, a line
  // break at the very end gives an extra empty paragraph.
  std::vector<Run> out(1);
  const bool single = format & DT_SINGLELINE;
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c == '\r' || c == '\n') {
      if (single) {
        out.back().push_back({' ', false});
        continue;
      }
      // CR LF counts as one break, while a lone CR or LF is a break of its own.
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
      out.emplace_back();
      continue;
    }
    bool mark = false;
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (++k >= text.size()) break;  // a lone prefix at the end draws nothing
      c = text[k];
      mark = c != '&';
      if (c == '\r' || c == '\n') {
        // Steps back onto the prefix so that the loop meets the line break next and handles it as
        // usual; the prefix itself draws nothing.
        --k;
        continue;
      }
    }
    if (c == '\t') {
      // Stops are counted in the characters already put out, after prefixes are gone: 3 characters
      // give 5 spaces, and 8 give a full 8. Without DT_EXPANDTABS a tab is one space.
      const size_t spaces = (format & DT_EXPANDTABS) ? kTabStop - out.back().size() % kTabStop : 1;
      out.back().insert(out.back().end(), spaces, Glyph{' ', false});
      continue;
    }
    out.back().push_back({c, mark});
  }
  return out;
}

// Breaks one paragraph into lines no wider than width, at spaces; a word alone too wide stays
// whole unless characters may break.
void BreakWords(const Run& run, int width, bool breakChars, const TextLayout::Measure& measure,
                std::vector<TextLine>* out) {
  size_t start = 0;
  // The loop below does nothing for an empty run, so a blank line has to be added here to keep its
  // height.
  if (run.empty()) out->push_back(TextLine{});
  while (start < run.size()) {
    size_t fit = start;  // end of the longest run of whole words that fits
    size_t end = start;
    // Grows the line by one word at a time, taking the spaces before the word with it and
    // measuring from start each time. With one unit per character and a width of 5, "ab cd ef"
    // accepts "ab cd" and stops before "ef".
    while (end < run.size()) {
      size_t wordEnd = end;
      while (wordEnd < run.size() && run[wordEnd].c == ' ') ++wordEnd;
      while (wordEnd < run.size() && run[wordEnd].c != ' ') ++wordEnd;
      if (measure(TextOf(run, start, wordEnd)) > width) break;
      fit = end = wordEnd;
    }
    if (fit == start) {  // not even the first word fits
      size_t wordEnd = start;
      while (wordEnd < run.size() && run[wordEnd].c == ' ') ++wordEnd;
      while (wordEnd < run.size() && run[wordEnd].c != ' ') ++wordEnd;
      // Taking the whole word although it is too wide makes sure that start moves on.
      fit = wordEnd;
      if (breakChars) {
        // At least one character is taken even when it is wider than the line, otherwise the outer
        // loop would never end.
        fit = start + 1;
        while (fit < wordEnd && measure(TextOf(run, start, fit + 1)) <= width) ++fit;
      }
    }
    // Spaces before the break are neither drawn nor measured, so they do not shift centred or
    // right-aligned lines.
    size_t drawn = fit;
    while (drawn > start && run[drawn - 1].c == ' ') --drawn;
    out->push_back(LineOf(run, start, drawn, measure));
    // Skips the spaces at the break so that the next line begins with a word; only the first line
    // keeps leading spaces.
    start = fit;
    while (start < run.size() && run[start].c == ' ') ++start;
  }
}

// Shortens a line that is too wide, with an ellipsis at its end, after its last whole word, or
// in place of the path before its last backslash.
void Shorten(TextLine* line, int width, UINT format, const TextLayout::Measure& measure) {
  if (line->width <= width) return;
  std::string text = line->text;
  if (format & DT_PATH_ELLIPSIS) {
    const size_t slash = text.rfind('\\');
    // The tail keeps its backslash and is never cut. At one unit per character and a width of 14,
    // "C:\dir\file.txt" becomes "C:...\file.txt". Without a backslash the tail is empty and the
    // ellipsis ends the text.
    const std::string tail = slash == std::string::npos ? "" : text.substr(slash);
    std::string head = text.substr(0, text.size() - tail.size());
    while (!head.empty() && measure(head + kEllipsis + tail) > width) head.pop_back();
    line->text = head + kEllipsis + tail;
  } else {
    const bool words = format & DT_WORD_ELLIPSIS;
    while (!text.empty() && measure(text + kEllipsis) > width) {
      const size_t space = words ? text.find_last_of(' ') : std::string::npos;
      // Cutting at the last space drops that space too, so each pass shortens the text. At one
      // unit per character and a width of 9, "one two three" goes through "one two" to "one...".
      // Once no space is left, single characters are dropped.
      text.resize(space == std::string::npos ? text.size() - 1 : space);
    }
    line->text = text + kEllipsis;
  }
  // With the ellipsis at the end, a mnemonic that was cut off would otherwise underline a dot or
  // point past the text. In "one..." an index of 3 or more is cleared.
  if (line->underline >= int(line->text.size()) - 3) line->underline = -1;
  line->width = measure(line->text);
}

}  // namespace

std::vector<TextLine> TextLayout::Lines(const std::string& text, int width, UINT format, const Measure& measure) {
  std::vector<TextLine> lines;
  // DT_SINGLELINE overrides word breaking. Wrapped lines are not given an ellipsis; otherwise each
  // paragraph is shortened by itself.
  const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  for (const Run& run : Paragraphs(text, format)) {
    if (wrap) {
      BreakWords(run, width, format & DT_EDITCONTROL, measure, &lines);
      continue;
    }
    lines.push_back(LineOf(run, 0, run.size(), measure));
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
      Shorten(&lines.back(), width, format, measure);
  }
  return lines;
}

std::vector<TextLine> TextLayout::Lines(PictureCanvas& canvas, const PictureFont& font, const std::string& text,
                                        int width, UINT format) {
  return Lines(text, width, format, [&](const std::string& s) { return canvas.TextWidth(s, font); });
}

int TextLayout::Draw(PictureCanvas& canvas, const std::string& text, const RECT& rect, UINT format, uint32_t rgb,
                     const PictureFont& font, const uint32_t* background) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const auto lines = Lines(canvas, font, text, w, format);
  const int lineHeight = PictureCanvas::LineHeight(font);
  int y = rect.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y += (h - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y += h - lineHeight;
  }
  const bool clip = !(format & DT_NOCLIP);
  // A named local, so that the clip lasts through the drawing loop. DT_NOCLIP widens it to the
  // whole canvas.
  PictureCanvas::ClipScope scope(canvas, clip ? rect.left : 0, clip ? rect.top : 0, clip ? w : canvas.Width(),
                                 clip ? h : canvas.Height());
  for (const TextLine& line : lines) {
    int x = rect.left;
    if (format & DT_CENTER)
      x += (w - line.width) / 2;
    else if (format & DT_RIGHT)
      x += w - line.width;
    if (background) canvas.Fill(x, y, line.width, lineHeight, *background);
    canvas.Text(x, y, line.text, rgb, 0, font);
    if (line.underline >= 0) {
      // The underline's position comes from measuring the text before the mnemonic, so it also
      // fits fonts whose characters differ in width.
      const int at = canvas.TextWidth(line.text.substr(0, size_t(line.underline)), font);
      const int cw = canvas.TextWidth(line.text.substr(size_t(line.underline), 1), font);
      canvas.HLine(x + at, y + font.size, cw, rgb);
    }
    y += lineHeight;
  }
  // Counts lines that were clipped away too, but not the vertical alignment offset.
  return int(lines.size()) * lineHeight;
}

}  // namespace platform
