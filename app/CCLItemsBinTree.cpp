/*
 * Keeps one section's contacts in a sorted vector of owned nodes. Insert finds the place by
 * halving, while Remove and Contains search linearly by pointer. Remove, Clear and the destructor
 * free each node together with its cached row bitmap.
 */
#include "app/CCLItemsBinTree.h"

#include <algorithm>

#include "imbridge/CContactList.h"

CCLItemsBinTree::~CCLItemsBinTree() { Clear(); }

bool CCLItemsBinTree::GoesBefore(const Node& added, const Node& existing) {
    // Nodes with priority go first, whatever IsLess says.
    if (added.priority != existing.priority) return added.priority;
    return added.item->IsLess(existing.item) != 0;
}

void CCLItemsBinTree::Insert(CCLItem* item, bool priority) {
    Node* node = new Node{item, priority, nullptr};
    // The first node the new one goes before: after every node it equals.
    size_t low = 0, high = m_nodes.size();
    // Example: nodes [P, A, B], where P has priority, and a new node equal to A and B. Middle 1,
    // then 2, are not gone before, so low ends at 3, after them.
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (GoesBefore(*node, *m_nodes[middle]))
            high = middle;
        else
            low = middle + 1;
    }
    m_nodes.insert(m_nodes.begin() + std::ptrdiff_t(low), node);
}

bool CCLItemsBinTree::Remove(CCLItem* item) {
    auto found = std::find_if(m_nodes.begin(), m_nodes.end(), [item](const Node* node) { return node->item == item; });
    if (found == m_nodes.end()) return false;
    if ((*found)->bitmap) DeleteObject((*found)->bitmap);
    delete *found;
    m_nodes.erase(found);
    return true;
}

bool CCLItemsBinTree::Contains(const CCLItem* item) const {
    return std::any_of(m_nodes.begin(), m_nodes.end(), [item](const Node* node) { return node->item == item; });
}

void CCLItemsBinTree::Clear() {
    for (Node* node : m_nodes) {
        if (node->bitmap) DeleteObject(node->bitmap);
        delete node;
    }
    m_nodes.clear();
}

void CCLItemsBinTree::DropBitmaps() {
    for (Node* node : m_nodes)
        if (node->bitmap) {
            DeleteObject(node->bitmap);
            node->bitmap = nullptr;
        }
}
