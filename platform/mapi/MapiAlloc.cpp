// MAPI's buffer allocator: a buffer from MAPIAllocateBuffer owns every block that
// MAPIAllocateMore chains to it, and MAPIFreeBuffer of the buffer frees them all.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/mapi/MapiCore.h"

namespace {

constexpr uint32_t kRootMagic = 0x5A424D52;   // a buffer from MAPIAllocateBuffer
constexpr uint32_t kChildMagic = 0x5A424D43;  // a block chained to one

// Placed in front of every block; 16 bytes keep the data aligned for any value.
struct alignas(16) BlockHeader {
  uint32_t magic;
  uint32_t pad;
  std::vector<void*>* children;  // roots only; made with the first chained block
};

BlockHeader* HeaderOf(void* data) { return reinterpret_cast<BlockHeader*>(data) - 1; }

void* NewBlock(ULONG size, uint32_t magic) {
  void* raw = std::calloc(1, sizeof(BlockHeader) + (size ? size : 1));
  if (!raw) return nullptr;
  auto* h = static_cast<BlockHeader*>(raw);
  h->magic = magic;
  h->children = nullptr;
  return h + 1;
}

std::mutex& ChainLock() {
  static std::mutex mu;
  return mu;
}

}  // namespace

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) {
  if (!lppBuffer) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = NewBlock(cbSize, kRootMagic);
  return *lppBuffer ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer) {
  if (!lppBuffer || !lpObject) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  BlockHeader* parent = HeaderOf(lpObject);
  // A block chained to a child belongs to the child's root.
  if (parent->magic != kRootMagic) return MAPI_E_INVALID_PARAMETER;
  void* block = NewBlock(cbSize, kChildMagic);
  if (!block) return MAPI_E_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> lock(ChainLock());
  if (!parent->children) parent->children = new std::vector<void*>();
  parent->children->push_back(HeaderOf(block));
  *lppBuffer = block;
  return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
  if (!lpBuffer) return 0;
  BlockHeader* h = HeaderOf(lpBuffer);
  if (h->magic != kRootMagic) return 0;  // chained blocks go with their root
  std::vector<void*>* children;
  {
    std::lock_guard<std::mutex> lock(ChainLock());
    children = h->children;
    h->children = nullptr;
  }
  if (children) {
    for (void* c : *children) std::free(c);
    delete children;
  }
  h->magic = 0;
  std::free(h);
  return 0;
}

void FreeProws(LPSRowSet lpRows) {
  if (!lpRows) return;
  for (ULONG i = 0; i < lpRows->cRows; ++i) MAPIFreeBuffer(lpRows->aRow[i].lpProps);
  MAPIFreeBuffer(lpRows);
}

void FreePadrlist(LPADRLIST lpAdrlist) {
  if (!lpAdrlist) return;
  for (ULONG i = 0; i < lpAdrlist->cEntries; ++i) MAPIFreeBuffer(lpAdrlist->aEntries[i].rgPropVals);
  MAPIFreeBuffer(lpAdrlist);
}

LPSPropValue PpropFindProp(LPSPropValue lpPropArray, ULONG cValues, ULONG ulPropTag) {
  if (!lpPropArray) return nullptr;
  for (ULONG i = 0; i < cValues; ++i) {
    ULONG tag = lpPropArray[i].ulPropTag;
    if (tag == ulPropTag || (PROP_TYPE(ulPropTag) == PT_UNSPECIFIED && PROP_ID(tag) == PROP_ID(ulPropTag)))
      return &lpPropArray[i];
  }
  return nullptr;
}
