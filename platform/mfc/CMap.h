// The class library's map from keys to values.
//
// Iteration order: GetStartPosition/GetNextAssoc visit the entries in the order their keys
// were first added. Setting the value of a key already present keeps its place; removing a key
// and adding it again puts it at the end. The order therefore depends only on the sequence of
// calls, never on hashing or addresses, so texts built from a map (settings lines, command
// texts) come out the same on every run. Removing the entry just returned by GetNextAssoc
// during an iteration is safe. Keys compare exactly (CString keys case-sensitively).
#pragma once

#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/NodeChain.h"

namespace platform {
template <typename KEY>
struct MapKeyHash {
  size_t operator()(const KEY& key) const { return std::hash<KEY>()(key); }
};
template <>
struct MapKeyHash<CString> {
  size_t operator()(const CString& key) const {
    return std::hash<std::string_view>()(std::string_view(key.GetString(), size_t(key.GetLength())));
  }
};
}  // namespace platform

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap : public CObject {
  struct Entry {
    Entry(const KEY& k) : key(k), value() {}
    KEY key;
    VALUE value;
  };
  using Chain = platform::NodeChain<Entry>;
  using Node = typename Chain::Node;

 public:
  // The block size of the class library's allocator has no effect here.
  explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }

  INT_PTR GetCount() const { return m_chain.Count(); }
  INT_PTR GetSize() const { return m_chain.Count(); }
  BOOL IsEmpty() const { return m_chain.Count() == 0; }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    auto it = Find(key);
    if (it == m_index.end()) return FALSE;
    rValue = NodeOf(it)->value.value;
    return TRUE;
  }
  // The value of key, added with a value-initialised value when missing.
  VALUE& operator[](ARG_KEY key) {
    auto it = Find(key);
    if (it != m_index.end()) return NodeOf(it)->value.value;
    Node* node = m_chain.InsertBefore(nullptr, KEY(key));
    if constexpr (kKeyInIndex) m_index.emplace(node->value.key, node);
    else m_index.insert(node);
    return node->value.value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) {
    VALUE copy(newValue);  // newValue may refer into this map
    (*this)[key] = std::move(copy);
  }
  BOOL RemoveKey(ARG_KEY key) {
    auto it = Find(key);
    if (it == m_index.end()) return FALSE;
    Node* node = NodeOf(it);
    m_index.erase(it);
    m_chain.Remove(node);
    return TRUE;
  }
  void RemoveAll() {
    m_index.clear();
    m_chain.Clear();
  }

  // NULL for an empty map.
  POSITION GetStartPosition() const { return Chain::ToPosition(m_chain.Head()); }
  // The entry at rNextPosition; rNextPosition moves to the next entry (NULL after the last).
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    auto* n = Chain::FromPosition(rNextPosition);
    rNextPosition = Chain::ToPosition(n->next);
    rKey = n->value.key;
    rValue = n->value.value;
  }

  UINT GetHashTableSize() const { return UINT(m_index.bucket_count()); }
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    (void)bAllocNow;
    m_index.reserve(hashSize);
  }

 private:
  // A number or pointer key is kept in the index too, where a look-up finds it without going to
  // the chain. Any other key (a text) is kept once: the index holds the chain's nodes and hashes
  // and compares them by their keys, and a key is looked up as it is. (Not noexcept, so that
  // the index keeps each node's hash rather than working it out again while it walks a bucket.)
  static constexpr bool kKeyInIndex = std::is_scalar_v<KEY>;
  struct NodeHash {
    using is_transparent = void;
    size_t operator()(const Node* node) const { return platform::MapKeyHash<KEY>()(node->value.key); }
    size_t operator()(const KEY& key) const { return platform::MapKeyHash<KEY>()(key); }
  };
  struct NodeEqual {
    using is_transparent = void;
    bool operator()(const Node* a, const Node* b) const { return a->value.key == b->value.key; }
    bool operator()(const KEY& key, const Node* node) const { return key == node->value.key; }
    bool operator()(const Node* node, const KEY& key) const { return node->value.key == key; }
  };
  using Index = std::conditional_t<kKeyInIndex, std::unordered_map<KEY, Node*, platform::MapKeyHash<KEY>>,
                                   std::unordered_set<Node*, NodeHash, NodeEqual>>;

  template <typename Iterator>
  static Node* NodeOf(const Iterator& it) {
    if constexpr (kKeyInIndex) return it->second;
    else return *it;
  }

  // A key passed as the key type itself is looked up without a copy.
  typename Index::const_iterator Find(ARG_KEY key) const {
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<ARG_KEY>>, KEY>) return m_index.find(key);
    else return m_index.find(KEY(key));
  }
  typename Index::iterator Find(ARG_KEY key) {
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<ARG_KEY>>, KEY>) return m_index.find(key);
    else return m_index.find(KEY(key));
  }

  Chain m_chain;
  Index m_index;
};
