// An owning sequence of inline items: destroying it deletes every item,
// copying it copies every item (a picture's copy shares the decoded file).
// The vector's own operations are used directly; an item put in with
// push_back or insert belongs to the sequence from then on.
#pragma once

#include <vector>

#include "controls/CItem.h"

class CItems : public std::vector<CItem*> {
public:
    CItems() = default;
    // One character item per code unit of `text`, carriage returns left out
    // (line feeds stay as items).
    explicit CItems(const CString& text);
    CItems(const CItems& other);
    CItems& operator=(const CItems& other);
    // Moves hand the items over: pictures keep their animation.
    CItems(CItems&& other) noexcept : std::vector<CItem*>(std::move(other)) { other.clear(); }
    CItems& operator=(CItems&& other) noexcept {
        if (this != &other) {
            DeleteAll();
            std::vector<CItem*>::swap(other);
        }
        return *this;
    }
    ~CItems();

    // Deletes every item and empties the sequence.
    void DeleteAll();
    // Deletes the item at `position` and removes it.
    iterator Delete(iterator position);
    // The width of the word that begins at `from`: the item's own width when
    // it is a delimiter, else the widths up to the next delimiter or the end.
    int GetDistanceToDelimiter(iterator from, HDC dc);
    // The items' texts joined.
    CString GetText() const;
    // Pairs each high surrogate with the low one after it, so a character
    // outside the Basic Multilingual Plane measures and draws whole.
    void JoinSurrogates();
};
