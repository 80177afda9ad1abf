// The duplicate finder's first pass: every message met, grouped by the checksum of its primary
// criterion. The buckets keep the order in which they were first met and each bucket its
// messages in scan order. A message is held as its folder (a number the finder gives), its
// entry ID and the print of its comparison key, packed: a large folder's messages are all held
// at once, so that a bucket costs a few words and a message little more than its entry ID.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include "corelib/CBinaryValue.h"

class CDuplicateBuckets {
 public:
  void RemoveAll();
  // Adds a message to the bucket of the checksum, a new bucket at the end for a new checksum.
  // A print of 0 stands for none.
  void Add(DWORD checksum, int nFolder, const CBinaryValue& entryID, ULONGLONG print);

  int GetBucketCount() const { return int(m_Buckets.size()); }
  int GetEntryCount(int nBucket) const { return m_Buckets[size_t(nBucket)].nCount; }
  // A bucket's entries: its first, then each one's next; -1 after the last.
  int GetFirstEntry(int nBucket) const { return m_Buckets[size_t(nBucket)].nFirst; }
  int GetNextEntry(int nEntry) const { return m_Entries[size_t(nEntry)].nNext; }
  int GetFolder(int nEntry) const { return m_Entries[size_t(nEntry)].nFolder; }
  ULONGLONG GetPrint(int nEntry) const { return m_Entries[size_t(nEntry)].print; }
  void GetEntryID(int nEntry, CBinaryValue& entryID) const;
  // The entry ID in lower-case hex.
  CString GetEntryHex(int nEntry) const;

 private:
  struct SEntry {
    ULONGLONG print;
    int nFolder;
    int nNext;
    int nChunk;  // where the entry ID's bytes are in m_EntryIDs
    int nAt;
    int nSize;
  };
  struct SBucket {
    int nFirst;
    int nLast;
    int nCount;
  };
  std::unordered_map<DWORD, int> m_BucketOf;  // checksum -> bucket
  std::deque<SBucket> m_Buckets;
  std::deque<SEntry> m_Entries;
  // The entry IDs' bytes, one chunk after another, each filled before the next is begun.
  std::deque<std::string> m_EntryIDs;
};
