/*
 * Holds the list box's and combo box's entries as one vector of text-and-data items and answers
 * the Win32 list requests on it: adding at the end or in order, inserting at an index, deleting,
 * setting data, searching with wrap-round and copying text out. Each index arrives as a WPARAM and
 * is checked against the vector's size before use, so a -1 cast to WPARAM becomes huge and fails.
 * Callers keep their own selection in step through FollowInsert and FollowDelete, using the index
 * returned here.
 */
#include "platform/ui/controls/ItemList.h"

#include <algorithm>
#include <cstring>

namespace platform::ui::controls {

int ItemList::Add(LPCWSTR text, bool sorted) {
    if (m_items.size() >= kMaxItems) return -2;
    Item item{TextOf(text), 0};
    if (!sorted) {
        m_items.push_back(std::move(item));
        return int(m_items.size() - 1);
    }
    // upper_bound puts the new entry after every entry that compares equal without case, so
    // duplicates keep the order they were added in; adding "b" to {"A", "B", "c"} returns 2.
    auto at = std::upper_bound(m_items.begin(), m_items.end(), item,
                               [](const Item& a, const Item& b) { return LessNoCase(a.text, b.text); });
    int index = int(at - m_items.begin());
    m_items.insert(at, std::move(item));
    return index;
}

int ItemList::Insert(WPARAM index, LPCWSTR text) {
    if (m_items.size() >= kMaxItems) return -2;
    // Going through INT_PTR turns a -1 sent as WPARAM back into -1, which then means "append".
    int at = int(INT_PTR(index));
    if (at == -1) at = int(m_items.size());
    if (at < 0 || at > int(m_items.size())) return -1;
    m_items.insert(m_items.begin() + at, Item{TextOf(text), 0});
    return at;
}

int ItemList::Delete(WPARAM index) {
    if (!Valid(index)) return -1;
    m_items.erase(m_items.begin() + ptrdiff_t(index));
    return int(m_items.size());
}

bool ItemList::SetData(WPARAM index, LPARAM data) {
    if (!Valid(index)) return false;
    m_items[index].data = data;
    return true;
}

int ItemList::Find(WPARAM start, LPCWSTR text, bool exact) const {
    if (!text || m_items.empty()) return -1;
    std::u16string wanted(text);
    int count = int(m_items.size());
    int first = int(INT_PTR(start));
    // A start outside the list is treated as -1, so the search begins at entry 0.
    if (first < -1 || first >= count) first = -1;
    for (int step = 1; step <= count; ++step) {
        // Visits every entry once, starting just after `first` and ending on it; with 4 entries
        // and start 2 the order is 3, 0, 1, 2, and with -1 it is 0, 1, 2, 3.
        int i = (first + step) % count;
        const std::u16string& candidate = m_items[size_t(i)].text;
        if (exact ? SameTextNoCase(candidate, wanted) : StartsWithNoCase(candidate, wanted)) return i;
    }
    return -1;
}

int ItemList::GetText(WPARAM index, LPWSTR buffer) const {
    if (!Valid(index) || !buffer) return -1;
    const std::u16string& text = m_items[index].text;
    // The buffer must hold the text's length plus one unit for the terminating zero written next.
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return int(text.size());
}

}  // namespace platform::ui::controls
