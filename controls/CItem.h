// One inline item of rich text: a character or a picture. Rich text in the
// list view and the editors is a sequence of them (CItems).
#pragma once

#include "core/CString.h"
#include "platform/Win32.h"

enum class ItemKind { Character = 0, Picture = 1 };

class CItem {
public:
    explicit CItem(ItemKind kind) : m_kind(kind) {}
    virtual ~CItem() = default;
    CItem(const CItem&) = default;
    CItem& operator=(const CItem&) = default;

    // Draws the item with its top-left corner at `at`; returns its size.
    virtual SIZE Draw(HWND window, HDC dc, POINT at) = 0;
    // The item's size in the font selected into `dc`.
    virtual SIZE GetSize(HDC dc) = 0;
    // Nonzero when a line may break after the item.
    virtual int IsDelimiter() = 0;
    // The item as plain text.
    virtual CString GetText() = 0;

    ItemKind GetKind() const { return m_kind; }

protected:
    ItemKind m_kind;
};
