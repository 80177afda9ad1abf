// The class library's temporary objects: one wrapper object per handle that the caller does
// not own (FromHandle of fonts, brushes and device contexts), kept for the life of the process.
#pragma once

#include <map>
#include <memory>
#include <mutex>

// The wrapper of type W kept for the handle, made on first use; NULL for a NULL handle. The
// caller stores the handle in it.
template <typename W, typename H>
W* TemporaryWrapper(H handle) {
  if (handle == nullptr) return nullptr;
  static std::mutex mu;
  static auto* wrappers = new std::map<H, std::unique_ptr<W>>();
  std::lock_guard<std::mutex> lock(mu);
  auto& slot = (*wrappers)[handle];
  if (!slot) slot = std::make_unique<W>();
  return slot.get();
}
