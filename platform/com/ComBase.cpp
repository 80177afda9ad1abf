// Interface identifiers, the task allocator and the reference counting of stand-in objects.
#include "platform/com/ComBase.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

namespace platform {
namespace {
std::atomic<long> g_live{0};
}

RefCounted::RefCounted() { ++g_live; }
RefCounted::~RefCounted() { --g_live; }

ULONG RefCounted::AddRefImpl() {
  return static_cast<ULONG>(__atomic_add_fetch(&refs_, 1, __ATOMIC_SEQ_CST));
}

ULONG RefCounted::ReleaseImpl() {
  long left = __atomic_sub_fetch(&refs_, 1, __ATOMIC_SEQ_CST);
  if (left == 0) delete this;
  return static_cast<ULONG>(left < 0 ? 0 : left);
}

long RefCounted::Live() { return g_live.load(); }

LPWSTR CoTaskStrDup(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((n + 1) * sizeof(WCHAR)));
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[n] = 0;
  return out;
}

}  // namespace platform
