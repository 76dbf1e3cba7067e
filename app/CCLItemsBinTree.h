// The contacts of one section of the list, in display order: contacts with
// unread messages first, then by the protocol's IsLess; contacts that
// compare equal keep the order they were inserted in.
//
// Kept as a sorted array searched by halves rather than an unbalanced
// binary tree: names arriving in sorted order (as a server list sends them)
// would turn such a tree into a list, and a thousand presence changes into
// a million comparisons.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/Win32.h"

class CCLItem;

class CCLItemsBinTree {
public:
    struct Node {
        CCLItem* item;
        bool priority;     // the contact has unread messages
        HBITMAP bitmap;    // the row painted unselected; made while painting
    };

    CCLItemsBinTree() = default;
    ~CCLItemsBinTree();
    CCLItemsBinTree(const CCLItemsBinTree&) = delete;
    CCLItemsBinTree& operator=(const CCLItemsBinTree&) = delete;

    void Insert(CCLItem* item, bool priority);
    // False when the item is not here.
    bool Remove(CCLItem* item);
    bool Contains(const CCLItem* item) const;
    void Clear();
    void DropBitmaps();
    size_t GetCount() const { return m_nodes.size(); }
    bool IsEmpty() const { return m_nodes.empty(); }

    // In display order.
    const std::vector<Node*>& GetNodes() const { return m_nodes; }

private:
    // The new node goes before `existing`.
    static bool GoesBefore(const Node& added, const Node& existing);

    std::vector<Node*> m_nodes;
};
