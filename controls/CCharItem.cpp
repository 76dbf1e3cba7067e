/*
 * Draws and measures one UTF-16 unit; a high surrogate with a partner measures and draws both
 * units, while a line feed or a second half takes no room.
 */
#include "controls/CCharItem.h"

#include "controls/WordCharacters.h"

CCharItem::CCharItem(WCHAR unit) : CItem(ItemKind::Character), m_unit(unit) {}

SIZE CCharItem::GetSize(HDC dc) {
    // A line feed and a second half measure 0 x 0. Any other unit measures alone, or as a pair
    // once SetPartner has given it a nonzero partner.
    if (m_unit == 10 || m_secondHalf) return SIZE{0, 0};
    WCHAR text[2] = {m_unit, m_partner};
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text, m_partner ? 2 : 1, &size);
    return size;
}

SIZE CCharItem::Draw(HWND, HDC dc, POINT at) {
    SIZE size = GetSize(dc);
    // Zero-size items, such as the line feed or a second half, draw nothing.
    if (size.cx == 0 && size.cy == 0) return size;
    WCHAR text[2] = {m_unit, m_partner};
    RECT box{at.x, at.y, at.x + size.cx, at.y + size.cy};
    ExtTextOutW(dc, at.x, at.y, 0, &box, text, m_partner ? 2 : 1, nullptr);
    return size;
}

int CCharItem::IsDelimiter() {
    return IsWordCharacter(m_unit) ? 0 : 1;
}

CString CCharItem::GetText() {
    // Only this unit is returned, so a pair's text comes from both of its items in turn.
    if (m_unit == 10) return CString(u"\r\n");
    WCHAR text[2] = {m_unit, 0};
    return CString(text);
}
