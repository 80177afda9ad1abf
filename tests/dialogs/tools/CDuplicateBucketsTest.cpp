// The duplicate finder's buckets: their order, each bucket's entries in the order added, and
// entry IDs of any length read back whole across the chunks that hold them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialogs/tools/CDuplicateBuckets.h"

namespace {

CBinaryValue EntryID(int n) {
  // Lengths from 0 to 96 bytes, so that entries straddle no chunk boundary unnoticed.
  std::string bytes(size_t(n % 97), char('a' + n % 26));
  if (!bytes.empty()) bytes[0] = char(n % 251);
  CBinaryValue id;
  id.AppendBytes(reinterpret_cast<const BYTE*>(bytes.data()), int(bytes.size()), TRUE);
  return id;
}

TEST(DuplicateBucketsTest, BucketsKeepTheirFirstOrderAndEntriesTheirScanOrder) {
  CDuplicateBuckets buckets;
  const DWORD checksums[] = {70, 3, 70, 9, 3};  // buckets 70, 3, 9
  std::map<DWORD, std::vector<int>> added;
  for (int n = 0; n < 5000; ++n) {
    const DWORD sum = checksums[n % 5];
    buckets.Add(sum, n % 3, EntryID(n), ULONGLONG(n) * 7);
    added[sum].push_back(n);
  }
  ASSERT_EQ(buckets.GetBucketCount(), 3);
  const DWORD order[] = {70, 3, 9};
  for (int b = 0; b < 3; ++b) {
    const std::vector<int>& want = added[order[b]];
    EXPECT_EQ(buckets.GetEntryCount(b), int(want.size()));
    size_t k = 0;
    for (int e = buckets.GetFirstEntry(b); e >= 0; e = buckets.GetNextEntry(e), ++k) {
      ASSERT_LT(k, want.size());
      const int n = want[k];
      EXPECT_EQ(buckets.GetFolder(e), n % 3);
      EXPECT_EQ(buckets.GetPrint(e), ULONGLONG(n) * 7);
      CBinaryValue id;
      buckets.GetEntryID(e, id);
      EXPECT_TRUE(id.IsEqual(EntryID(n))) << n;
      EXPECT_EQ(buckets.GetEntryHex(e), EntryID(n).ToHex());
    }
    EXPECT_EQ(k, want.size());
  }
  buckets.RemoveAll();
  EXPECT_EQ(buckets.GetBucketCount(), 0);
  buckets.Add(5, 0, EntryID(1), 0);
  EXPECT_EQ(buckets.GetBucketCount(), 1);
  EXPECT_EQ(buckets.GetFirstEntry(0), 0);
}

}  // namespace
