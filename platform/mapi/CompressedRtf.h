// The compressed RTF format of PR_RTF_COMPRESSED as publicly documented: a 16-byte header
// (compressed size, raw size, "LZFu" or "MELA", CRC-32) and LZ77 data over a 4096-byte
// dictionary that starts with a fixed RTF prefix.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace platform {

// S_OK with the RTF text; MAPI_E_NOT_FOUND when `in` is not in the compressed RTF format;
// MAPI_E_CORRUPT_DATA when it is but does not decode (bad sizes, checksum or references).
HRESULT RtfDecompress(const std::string& in, std::string& out);
// The compressed ("LZFu") form of `raw`.
std::string RtfCompress(const std::string& raw);

}  // namespace platform
