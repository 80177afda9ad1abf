// A doubly linked chain of owned nodes: the storage behind the class library's lists and maps.
// A node's address is its POSITION, so positions stay valid until that node is removed.
#pragma once

#include <utility>

#include "platform/mfc/AfxCore.h"

namespace platform {

template <typename T>
class NodeChain {
 public:
  struct Node {
    template <typename... Args>
    explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
    Node* next = nullptr;
    Node* prev = nullptr;
    T value;
  };

  NodeChain() = default;
  NodeChain(const NodeChain&) = delete;
  NodeChain& operator=(const NodeChain&) = delete;
  ~NodeChain() { Clear(); }

  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }
  INT_PTR Count() const { return count_; }

  // Links a new node before `before` (at the end when null).
  template <typename... Args>
  Node* InsertBefore(Node* before, Args&&... args) {
    Node* n = new Node(std::forward<Args>(args)...);
    n->next = before;
    n->prev = before != nullptr ? before->prev : tail_;
    (n->prev != nullptr ? n->prev->next : head_) = n;
    (before != nullptr ? before->prev : tail_) = n;
    ++count_;
    return n;
  }

  void Remove(Node* n) {
    (n->prev != nullptr ? n->prev->next : head_) = n->next;
    (n->next != nullptr ? n->next->prev : tail_) = n->prev;
    --count_;
    delete n;
  }

  void Clear() {
    for (Node* n = head_; n != nullptr;) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

  static POSITION ToPosition(Node* n) { return reinterpret_cast<POSITION>(n); }
  // A position handed out by this chain; NULL or the before-start marker is a caller's fault.
  static Node* FromPosition(POSITION pos) {
    if (pos == nullptr || pos == BEFORE_START_POSITION)
      FatalMisuse("invalid POSITION given to a list or map", __FILE__, __LINE__);
    return reinterpret_cast<Node*>(pos);
  }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

}  // namespace platform
