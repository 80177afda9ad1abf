// The class library's doubly linked list. A POSITION is an element's place; it stays valid
// until that element is removed.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/NodeChain.h"

// Keeps elements in a node chain and hands out nodes as opaque POSITION values. Insertions all go
// through the chain's InsertBefore, where a null node means the end of the list. Walks start from
// GetHeadPosition or GetTailPosition and go on with GetNext or GetPrev until the position is NULL.
// A position passed in must belong to an element still in this list.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
  using Chain = platform::NodeChain<TYPE>;

 public:
  // The block size is accepted for the callers' sake and has no effect.
  explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }

  INT_PTR GetCount() const { return m_chain.Count(); }
  INT_PTR GetSize() const { return m_chain.Count(); }
  BOOL IsEmpty() const { return m_chain.Count() == 0; }

  // The head and tail of an empty list are a programming fault.
  TYPE& GetHead() { return NonEmpty(m_chain.Head())->value; }
  const TYPE& GetHead() const { return NonEmpty(m_chain.Head())->value; }
  TYPE& GetTail() { return NonEmpty(m_chain.Tail())->value; }
  const TYPE& GetTail() const { return NonEmpty(m_chain.Tail())->value; }
  TYPE RemoveHead() { return Take(NonEmpty(m_chain.Head())); }
  TYPE RemoveTail() { return Take(NonEmpty(m_chain.Tail())); }

  POSITION AddHead(ARG_TYPE newElement) {
    // In an empty list the head is null, so the element is appended and becomes both head and
    // tail.
    return Chain::ToPosition(m_chain.InsertBefore(m_chain.Head(), newElement));
  }
  POSITION AddTail(ARG_TYPE newElement) {
    return Chain::ToPosition(m_chain.InsertBefore(nullptr, newElement));
  }
  void AddHead(CList* pNewList) {
    // A list added to itself is left unchanged; the loop would otherwise keep meeting the nodes it
    // had just inserted.
    if (pNewList == NULL || pNewList == this) return;
    // Going from tail to head keeps the order: adding [1, 2] in front of [3] inserts 2, then 1,
    // and gives [1, 2, 3].
    for (auto* n = pNewList->m_chain.Tail(); n != nullptr; n = n->prev) AddHead(n->value);
  }
  void AddTail(CList* pNewList) {
    if (pNewList == NULL || pNewList == this) return;
    for (auto* n = pNewList->m_chain.Head(); n != nullptr; n = n->next) AddTail(n->value);
  }
  void RemoveAll() { m_chain.Clear(); }

  POSITION GetHeadPosition() const { return Chain::ToPosition(m_chain.Head()); }
  POSITION GetTailPosition() const { return Chain::ToPosition(m_chain.Tail()); }
  // The element at rPosition; rPosition moves to the next (NULL after the last).
  TYPE& GetNext(POSITION& rPosition) { return Step(rPosition, true); }
  // The cast is harmless to the list, since Step changes only the caller's position.
  const TYPE& GetNext(POSITION& rPosition) const { return const_cast<CList*>(this)->Step(rPosition, true); }
  TYPE& GetPrev(POSITION& rPosition) { return Step(rPosition, false); }
  const TYPE& GetPrev(POSITION& rPosition) const { return const_cast<CList*>(this)->Step(rPosition, false); }
  TYPE& GetAt(POSITION position) { return Chain::FromPosition(position)->value; }
  const TYPE& GetAt(POSITION position) const { return Chain::FromPosition(position)->value; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Chain::FromPosition(pos)->value = newElement; }
  void RemoveAt(POSITION position) { m_chain.Remove(Chain::FromPosition(position)); }

  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    if (position == NULL) return AddHead(newElement);
    return Chain::ToPosition(m_chain.InsertBefore(Chain::FromPosition(position), newElement));
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (position == NULL) return AddTail(newElement);
    // After the tail, next is null, which makes this an append.
    return Chain::ToPosition(m_chain.InsertBefore(Chain::FromPosition(position)->next, newElement));
  }

  // The first element equal to searchValue after startAfter (from the head when NULL).
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const {
    // The search begins past startAfter, so passing the previous result back in finds the next
    // equal element.
    auto* n = startAfter == NULL ? m_chain.Head() : Chain::FromPosition(startAfter)->next;
    for (; n != nullptr; n = n->next)
      if (n->value == searchValue) return Chain::ToPosition(n);
    return NULL;
  }
  // The position of the nIndex-th element (0-based); NULL when out of range.
  POSITION FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return NULL;
    // Walks from the head, so the cost grows with nIndex; index 2 takes two steps.
    auto* n = m_chain.Head();
    while (nIndex-- > 0) n = n->next;
    return Chain::ToPosition(n);
  }

 private:
  static typename Chain::Node* NonEmpty(typename Chain::Node* n) {
    if (n == nullptr) platform::FatalMisuse("head or tail of an empty list", __FILE__, __LINE__);
    return n;
  }
  TYPE Take(typename Chain::Node* n) {
    // The value is moved out before its node is removed, because the node's storage cannot be used
    // afterwards.
    TYPE value(std::move(n->value));
    m_chain.Remove(n);
    return value;
  }
  TYPE& Step(POSITION& rPosition, bool forward) {
    auto* n = Chain::FromPosition(rPosition);
    // The position moves on before the element is returned, so a caller that saved the old
    // position can remove that element and continue the walk.
    rPosition = Chain::ToPosition(forward ? n->next : n->prev);
    return n->value;
  }

  Chain m_chain;
};
