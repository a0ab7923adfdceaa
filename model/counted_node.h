#pragma once

// The reference counting of the model's one-pointer handles (symbols, types,
// frames, expressions), for the model library's own sources: a node carries
// its `count`, and each handle that points at it holds one reference. A node
// with a static `destroy(Node*)` is destroyed by it when its last reference
// goes; any other node is deleted.

namespace QAMO::counted {

template <typename Node>
void retain(Node* node) noexcept {
    if (node) {
        ++node->count;
    }
}

template <typename Node>
void release(Node* node) noexcept {
    if (node && --node->count == 0) {
        if constexpr (requires { Node::destroy(node); }) {
            Node::destroy(node);
        } else {
            delete node;
        }
    }
}

/// Makes `slot` reference `node`.  The new node is counted before the old one can
/// go: the handle `node` was read from may live inside the old node (e = e[0]).
template <typename Node>
void assign(Node*& slot, Node* node) noexcept {
    retain(node);
    Node* old = slot;
    slot = node;
    release(old);
}

/// Moves the reference in `from` into `slot`; `from` ends up null.
template <typename Node>
void moveAssign(Node*& slot, Node*& from) noexcept {
    if (&slot == &from) {
        return;
    }
    Node* node = from;
    from = nullptr;
    Node* old = slot;
    slot = node;
    release(old);
}

}  // namespace QAMO::counted
