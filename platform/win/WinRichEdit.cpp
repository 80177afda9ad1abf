// Rich edit controls: text with a selection, streams in and out through the caller's callback,
// and the RTF streamed in kept as it came.
#include "platform/win/WinRichEdit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/ControlSupport.h"

namespace {

// The text itself stays with DefWindowProcA; this holds only what goes beside it. The offsets can
// outlast a change to a shorter text, so they are clamped before use; equal offsets mean a bare
// caret.
struct RichEditState : platform::ControlState {
  LONG selStart = 0;
  LONG selEnd = 0;
  bool readOnly = false;
  std::vector<std::string> streamed;  // RTF pieces since the text was last set otherwise
};

// The text as the window keeps it, read without a message to the control itself.
std::string TextOf(HWND hwnd) {
  LRESULT length = DefWindowProcA(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One extra character leaves room for the terminating zero that WM_GETTEXT writes; the resize
  // below drops it again.
  std::string text(size_t(length) + 1, '\0');
  DefWindowProcA(hwnd, WM_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  return text;
}

// Sets the window text without the control's own handling (which forgets streamed RTF).
void StoreText(HWND hwnd, const std::string& text) {
  DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Pulls both ends into 0..length, then puts them in order: with length 5, (9, 3) becomes (5, 3)
// and then (3, 5).
void Clamp(RichEditState& s, LONG length) {
  s.selStart = std::clamp<LONG>(s.selStart, 0, length);
  s.selEnd = std::clamp<LONG>(s.selEnd, 0, length);
  if (s.selStart > s.selEnd) std::swap(s.selStart, s.selEnd);
}

// Negative values must be handled before Clamp, which would turn them into 0. With length 5, (2,
// -1) selects 2..5, (-1, 0) puts the caret at 5 and (4, 1) ends as 1..4.
void SetSelection(RichEditState& s, LONG start, LONG end, LONG length) {
  if (start < 0) {
    s.selStart = s.selEnd = length;
    return;
  }
  s.selStart = start;
  s.selEnd = end < 0 ? length : end;
  Clamp(s, length);
}

// Puts the text in place of the selection (or of everything) and leaves the caret after it.
void Replace(HWND hwnd, RichEditState& s, const std::string& inserted, bool selectionOnly) {
  std::string text = TextOf(hwnd);
  // substr throws when its start lies past the end, so the offsets must fit the current text
  // first.
  Clamp(s, LONG(text.size()));
  if (!selectionOnly) s.selStart = 0, s.selEnd = LONG(text.size());
  text = text.substr(0, size_t(s.selStart)) + inserted + text.substr(size_t(s.selEnd));
  StoreText(hwnd, text);
  // With 2..4 of "abcdef" selected, inserting "XYZ" stores "abXYZef" and leaves the caret at 2 + 3
  // = 5.
  s.selStart = s.selEnd = s.selStart + LONG(inserted.size());
}

// Collects bytes until the callback fails or gives nothing. Bytes that came before a failure are
// still returned, and EM_STREAMIN inserts them.
std::string ReadStream(EDITSTREAM* es) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    LONG got = 0;
    DWORD result = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(buffer), LONG(sizeof(buffer)), &got);
    if (result != 0) {
      es->dwError = result;
      break;
    }
    if (got <= 0) break;
    // The count comes from the caller's callback; the cap keeps append inside the buffer.
    bytes.append(buffer, size_t(std::min<LONG>(got, LONG(sizeof(buffer)))));
  }
  return bytes;
}

// Offers up to 4096 bytes a call and advances by what was taken: 5000 bytes go out as 4096 and
// 904, but if only 1000 of the first piece are taken, the next starts at offset 1000. Taking
// nothing ends the loop, which would otherwise offer the same piece for ever.
LRESULT WriteStream(EDITSTREAM* es, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    std::string chunk = bytes.substr(done, 4096);
    LONG taken = 0;
    DWORD result = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(chunk.data()), LONG(chunk.size()), &taken);
    if (result != 0) {
      es->dwError = result;
      break;
    }
    if (taken <= 0) break;
    done += size_t(taken);
  }
  return LRESULT(done);
}

// Escapes what RtfToText would read as markup, so text with CRLF line ends comes back unchanged. A
// lone CR or LF also becomes \par and so comes back as CRLF.
std::string PlainRtf(const std::string& text) {
  std::string out = "{\\rtf1\\ansi ";
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The CR of a CRLF pair is dropped and its LF writes the \par; otherwise one line end would
    // give two paragraphs.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') out += "\\par\n";
    else if (c == '\\' || c == '{' || c == '}') out += std::string("\\") + c;
    else if (c == '\t') out += "\\tab ";
    else out += c;
  }
  return out + "}";
}

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = platform::ControlStateOf<RichEditState>(hwnd);
  auto length = [&] { return LONG(TextOf(hwnd).size()); };
  switch (msg) {
    case WM_SETTEXT:
      s->streamed.clear();
      s->selStart = s->selEnd = 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case EM_SETSEL:
      SetSelection(*s, LONG(wParam), LONG(lParam), length());
      return 0;
    // Either pointer may be null. The return value has only 16 bits for each offset, so larger
    // ones come whole only through the pointers.
    case EM_GETSEL:
      Clamp(*s, length());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(s->selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(s->selEnd);
      return MAKELRESULT(s->selStart, s->selEnd);
    case EM_EXSETSEL: {
      const CHARRANGE* range = reinterpret_cast<const CHARRANGE*>(lParam);
      if (range) SetSelection(*s, range->cpMin, range->cpMax, length());
      return s->selEnd;
    }
    case EM_EXGETSEL:
      Clamp(*s, length());
      if (lParam) *reinterpret_cast<CHARRANGE*>(lParam) = CHARRANGE{s->selStart, s->selEnd};
      return 0;
    case EM_REPLACESEL:
      s->streamed.clear();
      // A null text counts as empty, which deletes the selection.
      Replace(hwnd, *s, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
      return 0;
    case EM_SETREADONLY:
      s->readOnly = wParam != 0;
      return TRUE;
    case EM_STREAMIN: {
      auto* es = reinterpret_cast<EDITSTREAM*>(lParam);
      if (!es || !es->pfnCallback) return 0;
      es->dwError = 0;
      std::string bytes = ReadStream(es);
      bool rtf = (wParam & SF_RTF) != 0;
      std::string text = rtf ? platform::RtfToText(bytes) : bytes;
      bool selectionOnly = (wParam & SFF_SELECTION) != 0;
      // Loading the whole text starts the list again, while RTF put into a selection joins the
      // pieces already there. Replace does not touch the list, so the new piece is added after it.
      if (!selectionOnly) s->streamed.clear();
      Replace(hwnd, *s, text, selectionOnly);
      if (rtf) s->streamed.push_back(bytes);
      else s->streamed.clear();
      // Counts characters after conversion, not bytes read: {\rtf1 Hi} answers 2.
      return LRESULT(text.size());
    }
    case EM_STREAMOUT: {
      auto* es = reinterpret_cast<EDITSTREAM*>(lParam);
      if (!es || !es->pfnCallback) return 0;
      es->dwError = 0;
      std::string text = TextOf(hwnd);
      if (wParam & SFF_SELECTION) {
        Clamp(*s, LONG(text.size()));
        text = text.substr(size_t(s->selStart), size_t(s->selEnd - s->selStart));
      }
      if (!(wParam & SF_RTF)) return WriteStream(es, text);
      // The kept RTF goes out only when it alone accounts for the whole text. A piece streamed
      // into the middle of other text fails the comparison; a selection, or a list of two pieces,
      // is written by PlainRtf.
      bool asStreamed = s->streamed.size() == 1 && !(wParam & SFF_SELECTION) &&
                        platform::RtfToText(s->streamed[0]) == TextOf(hwnd);
      return WriteStream(es, asStreamed ? s->streamed[0] : PlainRtf(text));
    }
    case EM_SETBKGNDCOLOR:
      // No colour is stored; the message answers the previous background colour, which is given as
      // white.
      return LRESULT(RGB(255, 255, 255));
    case EM_SETEVENTMASK:
    case EM_EXLIMITTEXT:
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// RTF groups whose text is not shown.
bool SkippedDestination(const std::string& word) {
  static const char* const kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                         "listtable", "listoverridetable", "generator"};
  for (const char* skipped : kSkipped)
    if (word == skipped) return true;
  return false;
}

}  // namespace

namespace platform {

void EnsureRichEditClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* name : {RICHEDIT_CLASSA, RICHEDIT_CLASS10A}) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RichEditProc;
      wc.lpszClassName = name;
      RegisterClassA(&wc);
    }
  });
}

std::vector<std::string> RichEditStreamedRtf(HWND hwnd) { return ControlStateOf<RichEditState>(hwnd)->streamed; }

// One pass with a stack of skip flags, one per open group. In {\rtf1{\fonttbl{\f0 Arial;}}Hi\par}
// the font group turns its flag on, the group inside inherits it, and closing them restores the
// outer flag, so the result is "Hi" and a CRLF.
std::string RtfToText(const std::string& rtf) {
  std::string text;
  // Per group: whether its text is skipped.
  std::vector<bool> skip{false};
  int unicodeSkip = 1;
  size_t i = 0;
  auto skipping = [&] { return skip.back(); };
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      skip.push_back(skipping());
      ++i;
      continue;
    }
    if (c == '}') {
      // The bottom entry stays even when the input has too many closing braces, since skip.back()
      // needs an element.
      if (skip.size() > 1) skip.pop_back();
      ++i;
      continue;
    }
    // Raw line breaks only lay out the RTF source; paragraphs come from \par, \line or an escaped
    // line break.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (!skipping()) text += c;
      ++i;
      continue;
    }
    // A control symbol or word.
    if (i + 1 >= rtf.size()) break;
    char next = rtf[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      if (!skipping()) text += next;
      i += 2;
      continue;
    }
    // \* marks a destination that a reader may ignore; here the rest of its group is always
    // skipped.
    if (next == '*') {
      skip.back() = true;
      i += 2;
      continue;
    }
    if (next == '\'') {
      // The two hex digits give one byte: \'e9 adds 0xE9. All four characters are passed over even
      // while skipping.
      if (i + 3 < rtf.size() && !skipping()) text += char(std::strtol(rtf.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 4;
      continue;
    }
    if (next == '\r' || next == '\n') {
      if (!skipping()) text += "\r\n";
      i += 2;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      // \~ is a non-breaking space and becomes a plain one; other symbols such as \- add nothing.
      if (next == '~' && !skipping()) text += ' ';
      i += 2;
      continue;
    }
    size_t start = i + 1;
    size_t end = start;
    while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
    std::string word = rtf.substr(start, end - start);
    // The number is optional and may be negative: \fs24 splits into "fs" and 24, \par into "par"
    // and 0.
    size_t numberStart = end;
    if (end < rtf.size() && (rtf[end] == '-' || std::isdigit(static_cast<unsigned char>(rtf[end])))) ++end;
    while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end]))) ++end;
    long number = end > numberStart ? std::strtol(rtf.substr(numberStart, end - numberStart).c_str(), nullptr, 10) : 0;
    // One space after a control word ends it and is not text; a second space would be.
    if (end < rtf.size() && rtf[end] == ' ') ++end;
    // Moves past the word before acting on it, so the continue below cannot read the same word
    // again.
    i = end;
    if (SkippedDestination(word)) {
      skip.back() = true;
    } else if (skipping()) {
      continue;
    } else if (word == "par" || word == "line") {
      text += "\r\n";
    } else if (word == "tab") {
      text += '\t';
    } else if (word == "uc") {
      unicodeSkip = int(number);
    } else if (word == "u") {
      text += '?';
      // The characters that stand in for the Unicode one follow; skip them.
      for (int k = 0; k < unicodeSkip && i < rtf.size(); ++k) i += rtf[i] == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\'' ? 4 : 1;
    }
  }
  return text;
}

}  // namespace platform
