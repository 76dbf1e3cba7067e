// Inside the platform layer: the strings-with-data list that the list box
// and the combo box hold, with the Win32 rules for adding, inserting,
// deleting and finding (LB_ERR and CB_ERR are both -1).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {

class ItemList {
public:
    struct Item {
        std::u16string text;
        LPARAM data = 0;
    };
    // How many entries a list takes before it answers "no space".
    static constexpr size_t kMaxItems = 1000000;

    int Count() const { return int(m_items.size()); }
    bool Valid(WPARAM index) const { return index < m_items.size(); }
    const Item& At(size_t index) const { return m_items[index]; }
    // Appends, or inserts in order when `sorted`; the index, or -2 when full.
    int Add(LPCWSTR text, bool sorted);
    // -1 appends; past the end fails with -1; -2 when full.
    int Insert(WPARAM index, LPCWSTR text);
    // The number left, or -1 for a bad index.
    int Delete(WPARAM index);
    void Clear() { m_items.clear(); }
    bool SetData(WPARAM index, LPARAM data);
    // Case-insensitive search after `start` (-1: from the top), wrapping
    // round once; -1 when nothing matches.
    int Find(WPARAM start, LPCWSTR text, bool exact) const;
    // The text copied into a buffer the caller sized by the length
    // message; -1 for a bad index or a null buffer.
    int GetText(WPARAM index, LPWSTR buffer) const;
    int TextLength(WPARAM index) const { return Valid(index) ? int(m_items[index].text.size()) : -1; }

private:
    std::vector<Item> m_items;
};

// Keeps a selected index pointing at the same entry when an entry is
// added at `at` (a negative `at` is a refused add) or `removed`.
inline void FollowInsert(int& selection, int at) {
    if (at >= 0 && selection >= at) ++selection;
}
inline void FollowDelete(int& selection, int removed) {
    if (selection == removed) selection = -1;
    else if (selection > removed) --selection;
}

}  // namespace platform::ui::controls
