/*
 * Packs the scanned messages into flat containers linked by index. A checksum leads to its bucket,
 * the bucket to its first and last entry, and each entry to the next one and to the place of its
 * ID in a byte chunk. Add only appends, so these indices hold until RemoveAll empties all the
 * containers together.
 */
#include "dialogs/tools/CDuplicateBuckets.h"

namespace {
const size_t kChunkBytes = 64 * 1024;
}  // namespace

void CDuplicateBuckets::RemoveAll() {
  // Swapped with empty containers so that their memory goes back at once.
  std::unordered_map<DWORD, int>().swap(m_BucketOf);
  std::deque<SBucket>().swap(m_Buckets);
  std::deque<SEntry>().swap(m_Entries);
  std::deque<std::string>().swap(m_EntryIDs);
}

void CDuplicateBuckets::Add(DWORD checksum, int nFolder, const CBinaryValue& entryID, ULONGLONG print) {
  const size_t nSize = size_t(entryID.GetSize());
  // A chunk is never filled past its reserve, so its bytes are not moved by growth; an ID longer
  // than 64 KB gets a chunk of its own size.
  if (m_EntryIDs.empty() || m_EntryIDs.back().size() + nSize > m_EntryIDs.back().capacity()) {
    m_EntryIDs.emplace_back();
    m_EntryIDs.back().reserve(nSize > kChunkBytes ? nSize : kChunkBytes);
  }
  std::string& chunk = m_EntryIDs.back();
  const int nEntry = int(m_Entries.size());
  m_Entries.push_back({print, nFolder, -1, int(m_EntryIDs.size() - 1), int(chunk.size()), int(nSize)});
  if (nSize > 0) chunk.append(reinterpret_cast<const char*>(entryID.GetData()), nSize);
  // The proposed number, the next free one, is taken only for a new checksum; a known one keeps
  // its bucket.
  auto [at, added] = m_BucketOf.try_emplace(checksum, int(m_Buckets.size()));
  if (added) {
    m_Buckets.push_back({nEntry, nEntry, 1});
    return;
  }
  SBucket& bucket = m_Buckets[size_t(at->second)];
  m_Entries[size_t(bucket.nLast)].nNext = nEntry;
  bucket.nLast = nEntry;
  ++bucket.nCount;
}

void CDuplicateBuckets::GetEntryID(int nEntry, CBinaryValue& entryID) const {
  const SEntry& e = m_Entries[size_t(nEntry)];
  entryID.AppendBytes(reinterpret_cast<const BYTE*>(m_EntryIDs[size_t(e.nChunk)].data() + e.nAt), e.nSize, TRUE);
}

CString CDuplicateBuckets::GetEntryHex(int nEntry) const {
  CBinaryValue entryID;
  GetEntryID(nEntry, entryID);
  return entryID.ToHex();
}
