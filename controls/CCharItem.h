// One UTF-16 code unit of rich text.
//
// A character outside the Basic Multilingual Plane is two items; the first
// (high surrogate) is told its partner and measures and draws the whole
// character, the second measures 0 x 0, so neither half is ever shown or
// wrapped alone.
#pragma once

#include "controls/CItem.h"

class CCharItem : public CItem {
public:
    explicit CCharItem(WCHAR unit);

    SIZE Draw(HWND window, HDC dc, POINT at) override;
    SIZE GetSize(HDC dc) override;
    // 0 for letters, digits and combining marks of any script; nonzero for
    // every other character (spaces, punctuation, the line feed).
    int IsDelimiter() override;
    // The character; the line feed gives carriage return and line feed.
    CString GetText() override;

    WCHAR GetChar() const { return m_unit; }
    // Pairs a high surrogate with the low one after it (`low`), or marks a
    // low surrogate as the second half of the item before it.
    void SetPartner(WCHAR low) { m_partner = low; }
    void SetSecondHalf(bool second) { m_secondHalf = second; }

private:
    WCHAR m_unit;
    WCHAR m_partner = 0;
    bool m_secondHalf = false;
};
