/*
 * Paints a contact-list section header: a tinted band, a thin line across its middle, and a bold
 * caption centred over the line, with the section name and its count.
 */
#include "app/CCLStatusItem.h"

#include <string>

#include "core/CLocalizationManager.h"
#include "imbridge/CDrawInfo.h"

namespace {
const COLORREF kSelected = RGB(0xC4, 0xC4, 0xFF);
const COLORREF kBackground = RGB(0xE0, 0xE0, 0xFF);
const COLORREF kInk = RGB(0x40, 0x40, 0xFF);
}  // namespace

CString CCLStatusItem::GetCaption() const {
    // The string ids run from 10601 for Online to 10603 for NotOnList, following the enum values.
    CString name = CLocalizationManager::GetString(10601 + int(m_kind));
    std::u16string count;
    // Digits are ASCII, so each converts to one UTF-16 unit; a count of 12 gives the name, then
    // "12", then two spaces.
    for (char digit : std::to_string(m_count)) count += char16_t(digit);
    return name + CString(count.c_str()) + CString(u"  ");
}

void CCLStatusItem::Draw(CDrawInfo& info) {
    const RECT& row = info.rcItem;
    COLORREF background = info.bSelected ? kSelected : kBackground;
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(info.hDC, &row, brush);
    DeleteObject(brush);

    int middle = (row.top + row.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    HGDIOBJ oldPen = SelectObject(info.hDC, pen);
    MoveToEx(info.hDC, row.left + 3, middle, nullptr);
    LineTo(info.hDC, row.right - 3, middle);
    SelectObject(info.hDC, oldPen);
    DeleteObject(pen);

    HFONT font = CreateFontW(info.fontHeight + 2, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, info.fontName);
    HGDIOBJ oldFont = SelectObject(info.hDC, font);
    SetTextColor(info.hDC, kInk);
    SetBkColor(info.hDC, background);
    // An opaque text background hides the line behind the caption.
    SetBkMode(info.hDC, OPAQUE);
    RECT text = row;
    CString caption = GetCaption();
    DrawTextW(info.hDC, caption, caption.GetLength(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(info.hDC, oldFont);
    DeleteObject(font);
}
