// BSTR over the task allocator with a length prefix, VARIANT ownership, interface ids of the
// automation interfaces and class ids as text.
#include "platform/com/OleAuto.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
  auto* block = static_cast<char*>(CoTaskMemAlloc(sizeof(UINT) + (size_t(cch) + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block, &cch, sizeof(UINT));
  BSTR text = reinterpret_cast<BSTR>(block + sizeof(UINT));
  if (pch)
    std::memcpy(text, pch, size_t(cch) * sizeof(OLECHAR));
  else
    std::memset(text, 0, size_t(cch) * sizeof(OLECHAR));
  text[cch] = 0;
  return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  UINT n = 0;
  while (psz[n]) ++n;
  return SysAllocStringLen(psz, n);
}

void SysFreeString(BSTR bstr) {
  if (bstr) CoTaskMemFree(reinterpret_cast<char*>(bstr) - sizeof(UINT));
}

UINT SysStringLen(BSTR bstr) {
  if (!bstr) return 0;
  UINT n = 0;
  std::memcpy(&n, reinterpret_cast<char*>(bstr) - sizeof(UINT), sizeof(UINT));
  return n;
}

void VariantInit(VARIANT* pvarg) { std::memset(pvarg, 0, sizeof(VARIANT)); }

HRESULT VariantClear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (pvarg->punkVal) pvarg->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  VariantClear(pvargDest);
  *pvargDest = *pvargSrc;
  if (pvargSrc->vt == VT_BSTR)
    pvargDest->bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
  else if ((pvargSrc->vt == VT_DISPATCH || pvargSrc->vt == VT_UNKNOWN) && pvargSrc->punkVal)
    pvargSrc->punkVal->AddRef();
  return S_OK;
}

namespace {
thread_local int t_apartments = 0;
}

HRESULT CoInitialize(LPVOID) { return t_apartments++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_apartments > 0) --t_apartments;
}

namespace platform {

// Wide texts carry code points below 0x10000 one per unit; UTF-8 is decoded and encoded
// accordingly (the system's texts are Latin).
std::string NarrowText(const OLECHAR* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    unsigned c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string NarrowBstr(BSTR bstr) { return bstr ? NarrowText(bstr, SysStringLen(bstr)) : std::string(); }

BSTR BstrFromText(const std::string& text) {
  std::u16string wide;
  for (size_t i = 0; i < text.size();) {
    unsigned c = static_cast<unsigned char>(text[i]);
    size_t extra = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (i + extra >= text.size()) extra = 0;  // a cut sequence stays as its bytes
    unsigned cp = extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    wide += char16_t(cp);
    i += 1 + extra;
  }
  return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

std::string GuidText(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof(buf), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool ParseGuid(const std::string& text, GUID* guid) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  auto hex = [&](size_t at, size_t n) { return std::stoul(text.substr(at, n), nullptr, 16); };
  guid->Data1 = DWORD(hex(1, 8));
  guid->Data2 = WORD(hex(10, 4));
  guid->Data3 = WORD(hex(15, 4));
  guid->Data4[0] = BYTE(hex(20, 2));
  guid->Data4[1] = BYTE(hex(22, 2));
  for (int k = 0; k < 6; ++k) guid->Data4[2 + k] = BYTE(hex(25 + size_t(k) * 2, 2));
  return true;
}

}  // namespace platform
