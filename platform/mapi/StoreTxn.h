// A store transaction held by scope: begun on construction and rolled back when the scope is
// left without Commit, so that every early return of a failed step undoes the steps before it.
#pragma once

#include "platform/mapi/StoreDb.h"

namespace platform {

// Usage, with the store's mutex taken before the guard (so the rollback runs under it):
//   StoreTxn txn(db);
//   if (FAILED(hr = txn.Status())) return hr;
//   if (FAILED(hr = Step())) return hr;  // rolled back here
//   return txn.Commit();
// Inside an open transaction the guard joins it (see StoreDb::Begin for what that promises).
class StoreTxn {
 public:
  explicit StoreTxn(StoreDb& db, bool write = true) : db_(db), hr_(db.Begin(write)) {}
  ~StoreTxn() {
    if (!done_ && SUCCEEDED(hr_)) db_.Rollback();
  }
  StoreTxn(const StoreTxn&) = delete;
  StoreTxn& operator=(const StoreTxn&) = delete;

  // Whether the transaction began; nothing is to be done in it otherwise.
  HRESULT Status() const { return hr_; }
  HRESULT Commit() {
    done_ = true;
    return db_.Commit();
  }

 private:
  StoreDb& db_;
  const HRESULT hr_;
  bool done_ = false;
};

}  // namespace platform
