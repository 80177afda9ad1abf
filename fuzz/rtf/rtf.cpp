// RTF from messages: the compressed form of the RTF property, the plain text the rule
// conditions search, and the rich edit control's reading of an RTF document.
#include "corelib/StringUtils.h"
#include "fuzz/FuzzRoot.h"
#include "platform/mapi/CompressedRtf.h"
#include "platform/win/WinRichEdit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string rtf;
  platform::RtfDecompress(input, rtf);
  for (const std::string& text : {input, rtf}) {
    StripRtf(CString(text.data(), int(text.size())));
    platform::RtfToText(text);
  }
  return 0;
}
