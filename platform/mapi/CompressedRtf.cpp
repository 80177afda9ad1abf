// Compression and decompression of PR_RTF_COMPRESSED, and WrapCompressedRTFStream.
#include "platform/mapi/CompressedRtf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiObjects.h"

namespace platform {
namespace {

constexpr uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr size_t kDictSize = 4096;
constexpr char kPrefix[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr size_t kPrefixSize = sizeof(kPrefix) - 1;
static_assert(kPrefixSize == 207, "the dictionary prefix is 207 bytes");

uint32_t Crc32(const unsigned char* data, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0;  // the format starts from 0 and adds no final inversion
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

HRESULT RtfDecompress(const std::string& in, std::string& out) {
  out.clear();
  if (in.size() < 16) return MAPI_E_NOT_FOUND;
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  const uint32_t comp_size = Le32(b), raw_size = Le32(b + 4), type = Le32(b + 8), crc = Le32(b + 12);
  if (type != kCompressed && type != kUncompressed) return MAPI_E_NOT_FOUND;
  if (comp_size < 12 || comp_size - 12 > in.size() - 16) return MAPI_E_CORRUPT_DATA;
  const unsigned char* data = b + 16;
  const size_t n = comp_size - 12;
  if (type == kUncompressed) {
    if (raw_size > n) return MAPI_E_CORRUPT_DATA;
    out.assign(reinterpret_cast<const char*>(data), raw_size);
    return S_OK;
  }
  if (Crc32(data, n) != crc) return MAPI_E_CORRUPT_DATA;
  unsigned char dict[kDictSize] = {};
  std::memcpy(dict, kPrefix, kPrefixSize);
  size_t wpos = kPrefixSize;
  size_t pos = 0;
  // The header's raw size is outside data: reserve no more than the body can produce (each
  // 2-byte reference gives at most 17 bytes, so well under 9 per input byte).
  out.reserve(std::min<size_t>(raw_size, n * 9));
  while (pos < n) {
    const unsigned char control = data[pos++];
    for (int bit = 0; bit < 8 && pos < n; ++bit) {
      if (control & (1 << bit)) {
        if (pos + 2 > n) return MAPI_E_CORRUPT_DATA;
        const unsigned ref = (static_cast<unsigned>(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        const size_t offset = ref >> 4;
        const size_t length = (ref & 0xF) + 2;
        if (offset == wpos) return out.size() <= raw_size ? S_OK : MAPI_E_CORRUPT_DATA;  // end marker
        for (size_t k = 0; k < length; ++k) {
          const unsigned char c = dict[(offset + k) % kDictSize];
          out += static_cast<char>(c);
          dict[wpos] = c;
          wpos = (wpos + 1) % kDictSize;
        }
      } else {
        const unsigned char c = data[pos++];
        out += static_cast<char>(c);
        dict[wpos] = c;
        wpos = (wpos + 1) % kDictSize;
      }
      if (out.size() > size_t(raw_size) + 17) return MAPI_E_CORRUPT_DATA;
    }
  }
  // Data that ends without the end marker still gave its text.
  if (out.size() > raw_size) out.resize(raw_size);
  return S_OK;
}

std::string RtfCompress(const std::string& raw) {
  unsigned char dict[kDictSize] = {};
  std::memcpy(dict, kPrefix, kPrefixSize);
  size_t wpos = kPrefixSize;
  size_t filled = kPrefixSize;
  // Positions per first byte, newest last, to find match candidates quickly.
  std::array<std::vector<uint16_t>, 256> starts;
  for (size_t k = 0; k < kPrefixSize; ++k) starts[dict[k]].push_back(static_cast<uint16_t>(k));
  auto put = [&](unsigned char c) {
    dict[wpos] = c;
    starts[c].push_back(static_cast<uint16_t>(wpos));
    if (starts[c].size() > 1024) starts[c].erase(starts[c].begin(), starts[c].begin() + 512);
    wpos = (wpos + 1) % kDictSize;
    if (filled < kDictSize) ++filled;
  };
  std::string body;
  size_t control_at = 0;
  int bit = 8;
  auto next_token = [&](bool reference) {
    if (bit == 8) {
      control_at = body.size();
      body += '\0';
      bit = 0;
    }
    if (reference) body[control_at] = static_cast<char>(body[control_at] | (1 << bit));
    ++bit;
  };
  size_t i = 0;
  while (i < raw.size()) {
    size_t best_len = 0, best_off = 0;
    const auto& cands = starts[static_cast<unsigned char>(raw[i])];
    int checked = 0;
    for (auto it = cands.rbegin(); it != cands.rend() && checked < 256; ++it, ++checked) {
      const size_t s = *it;
      if (s == wpos || (filled < kDictSize && s >= filled)) continue;
      if (dict[s] != static_cast<unsigned char>(raw[i])) continue;  // overwritten since
      size_t len = 0;
      // The match must lie wholly in bytes written before this token.
      while (len < 17 && i + len < raw.size() && (s + len) % kDictSize != wpos &&
             dict[(s + len) % kDictSize] == static_cast<unsigned char>(raw[i + len]))
        ++len;
      if (len > best_len) {
        best_len = len;
        best_off = s;
        if (len == 17) break;
      }
    }
    if (best_len >= 2) {
      next_token(true);
      const unsigned ref = static_cast<unsigned>((best_off << 4) | (best_len - 2));
      body += static_cast<char>(ref >> 8);
      body += static_cast<char>(ref & 0xFF);
      for (size_t k = 0; k < best_len; ++k) put(static_cast<unsigned char>(raw[i + k]));
      i += best_len;
    } else {
      next_token(false);
      body += raw[i];
      put(static_cast<unsigned char>(raw[i]));
      ++i;
    }
  }
  // The end marker: a reference to the current write position.
  next_token(true);
  const unsigned end = static_cast<unsigned>(wpos << 4);
  body += static_cast<char>(end >> 8);
  body += static_cast<char>(end & 0xFF);
  std::string out;
  PutU32(out, static_cast<uint32_t>(body.size() + 12));
  PutU32(out, static_cast<uint32_t>(raw.size()));
  PutU32(out, kCompressed);
  PutU32(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
  return out + body;
}

}  // namespace platform

HRESULT WrapCompressedRTFStream(LPSTREAM compressed, ULONG flags, LPSTREAM* out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (auto f = platform::MapiFaults::Hit("WrapCompressedRTFStream")) return f->hr;
  if (!compressed) return MAPI_E_INVALID_PARAMETER;
  std::string data;
  char buf[4096];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = compressed->Read(buf, sizeof(buf), &got);
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    data.append(buf, got);
  }
  std::string rtf;
  HRESULT hr = platform::RtfDecompress(data, rtf);
  // An empty property being created for writing starts as empty RTF.
  if (hr == MAPI_E_NOT_FOUND && data.empty() && (flags & MAPI_MODIFY)) hr = S_OK;
  if (FAILED(hr)) return hr;
  const bool modify = (flags & MAPI_MODIFY) != 0;
  compressed->AddRef();
  *out = new platform::StreamObj(
      std::move(rtf), modify,
      [compressed](const std::string& text) {
        const std::string packed = platform::RtfCompress(text);
        LARGE_INTEGER zero{};
        ULARGE_INTEGER size{};
        size.QuadPart = packed.size();
        HRESULT h = compressed->Seek(zero, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(h)) h = compressed->SetSize(size);
        if (SUCCEEDED(h)) h = compressed->Write(packed.data(), static_cast<ULONG>(packed.size()), nullptr);
        if (SUCCEEDED(h)) h = compressed->Commit(0);
        return h;
      },
      compressed);
  compressed->Release();
  return S_OK;
}
