// How the engine paints its rows in the program's list and the user's own
// state in the status bar. Icons come from the engine's own resources; an
// icon the module does not carry is left out.
#include "imbridge/CDrawInfo.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/ClientIdentification.h"
#include "controls/CGIFImage.h"
#include "snacwire/XStatus.h"

namespace {

const COLORREF kRowSelected = RGB(0xC4, 0xC4, 0xFF);
const COLORREF kRow = RGB(0xE0, 0xE0, 0xFF);
const COLORREF kGroupInk = RGB(0x40, 0x40, 0xFF);

// The module is looked up by name on every call. Icons always come from the engine's library, not
// from the program.
HINSTANCE EngineModule() { return GetModuleHandleW(u"Snacwire.dll"); }

// Each call loads the icon, draws it at 16x16 and destroys it, so no handle is kept between rows.
// An id the module lacks draws nothing.
void DrawEngineIcon(HDC dc, int x, int y, int id) {
    HICON icon = LoadIconW(EngineModule(), MAKEINTRESOURCEW(id));
    if (!icon) return;
    DrawIconEx(dc, x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
}

// The status icon of an engine status value, 0 for none.
int StatusIcon(DWORD status) {
    // Any value not listed yields 0. Callers read 0 as "no icon".
    switch (status) {
    case 0x0100: return 112;
    case 0x0200: return 114;
    case 0x0400: return 119;
    case 0x1000: return 120;
    case 0x2000: return 109;
    case 0x0001: return 117;
    case 0x0120: return 118;
    case 0x0030: return 115;
    case 0x0040: return 113;
    case 0x0050: return 116;
    case 0x0060: return 125;
    default: return 0;
    }
}

// The program's folder with its trailing backslash.
CString ProgramFolder() {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return CString();
    while (length > 0 && path[length - 1] != u'\\') --length;
    path[length] = 0;
    return CString(path);
}

// The contact's X-status picture (decoded once, from the picture cache);
// a file that does not load leaves its place empty.
void DrawXStatusPicture(HDC dc, int index, int x, int rowHeight) {
    CGIFImage picture;
    if (!picture.Load(ProgramFolder() + XStatusPictureFile(index))) return;
    SIZE size = picture.GetSize();
    // Centres the picture vertically in the row: a 24-high row and a 16-high picture give y = 4 +
    // 1 = 5. The clip keeps the drawing within the picture's width and the row's height.
    picture.SetPos(x, (rowHeight - size.cy) / 2 + 1);
    RECT clip{x, 0, x + size.cx, rowHeight};
    picture.Draw(dc, nullptr, clip);
}

bool StartsWithLetter(const CString& id) {
    WCHAR first = static_cast<const WCHAR*>(id)[0];
    // Only ASCII letters count, and only the first character is checked.
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The font is the list's font, extraHeight taller, at `weight`. Every other field is 0, so the
// font mapper picks the defaults. The caller must delete the font.
HFONT ListFont(const CDrawInfo& info, int extraHeight, LONG weight) {
    return CreateFontW(info.fontHeight + extraHeight, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, info.fontName);
}

}  // namespace

// Paints in order: background, the client icon, the status icon over it, then the X-status
// picture, the authorization icon and the list icons, each moving `x` right, and last the name at
// `x`.
void CICQCLItem::Draw(CDrawInfo& info) {
    int width = info.rcItem.right - info.rcItem.left;
    int height = info.rcItem.bottom - info.rcItem.top;
    // An empty or inverted row creates no GDI object and paints nothing.
    if (width <= 0 || height <= 0) return;
    // Painted off-screen first and copied in one go, so the row never flickers.
    HDC dc = CreateCompatibleDC(info.hDC);
    HBITMAP bitmap = CreateCompatibleBitmap(info.hDC, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT row{0, 0, width, height};
    Fill(dc, row, info.bSelected ? kRowSelected : kRow);

    // Centres a 16-pixel icon: height 20 gives (20 - 16) / 2 + 1 = 3.
    int middle = (height - 16) / 2 + 1;
    if (info.bDrawIcon) {
        int icon;
        // A contact outside the server list gets one fixed icon. An online one is chosen by its
        // maker's client kind. Otherwise the choice depends on whether the id begins with a
        // letter.
        if (!inServerList) {
            icon = 124;
        } else if (online) {
            switch (MakerClientKind(presenceTlvs)) {
            case kMakerDesktop: icon = 123; break;
            case kMakerPDA: icon = 127; break;
            case kMakerMobile: icon = 128; break;
            default: icon = StartsWithLetter(id) ? 130 : 122; break;
            }
        } else {
            icon = StartsWithLetter(id) ? 129 : 121;
        }
        DrawEngineIcon(dc, 4, middle, icon);
    }
    // Drawn at the same spot as the client icon, so it covers it. This happens only for an online
    // contact whose status has an icon.
    if (online)
        if (int icon = StatusIcon(status)) DrawEngineIcon(dc, 4, middle, icon);

    // Each item is drawn left of `x` (the picture 7 pixels left, icons 4) and then moves `x` on. A
    // picture plus the visible-list icon puts the picture at 17, the icon at 38 and the name at
    // 58.
    int x = 24;
    // Only an online contact's presence tells what it shows now.
    if (int picture = online ? ContactXStatusIndex(presenceTlvs) : 0) {
        DrawXStatusPicture(dc, picture, x - 7, height);
        x += 18;
    }
    if (AwaitsAuthorization()) {
        DrawEngineIcon(dc, x - 4, middle, 126);
        x += 16;
    }
    for (auto [flag, icon] : {std::pair{inVisibleList, 111}, {inInvisibleList, 110}, {inIgnoreList, 131}}) {
        if (!flag) continue;
        DrawEngineIcon(dc, x - 4, middle, icon);
        x += 16;
    }

    HFONT font = ListFont(info, 0, FW_NORMAL);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // With a transparent background, the row's fill shows behind the name.
    SetBkMode(dc, TRANSPARENT);
    RECT text{x, 0, width, height};
    CString name = GetName();
    DrawTextW(dc, name, name.GetLength(), &text, DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    DeleteObject(font);

    // The old bitmap is selected back before the bitmap is deleted, so the DC never holds a
    // deleted object.
    BitBlt(info.hDC, info.rcItem.left, info.rcItem.top, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Paints straight into the target DC, without an off-screen copy. A line runs across the middle,
// from 16 pixels in to 3 short of the right edge. The bold caption, 2 taller, is drawn over it
// with an opaque background in the row colour, which hides the line behind the text.
void CICQCLGroup::Draw(CDrawInfo& info) {
    const RECT& row = info.rcItem;
    COLORREF background = info.bSelected ? kRowSelected : kRow;
    Fill(info.hDC, row, background);

    int middle = (row.top + row.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, kGroupInk);
    HGDIOBJ oldPen = SelectObject(info.hDC, pen);
    MoveToEx(info.hDC, row.left + 16, middle, nullptr);
    LineTo(info.hDC, row.right - 3, middle);
    SelectObject(info.hDC, oldPen);
    DeleteObject(pen);

    HFONT font = ListFont(info, 2, FW_BOLD);
    HGDIOBJ oldFont = SelectObject(info.hDC, font);
    SetTextColor(info.hDC, kGroupInk);
    SetBkColor(info.hDC, background);
    SetBkMode(info.hDC, OPAQUE);
    RECT text = row;
    CString caption = Caption();
    DrawTextW(info.hDC, caption, caption.GetLength(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(info.hDC, oldFont);
    DeleteObject(font);
}

void CSnacwire::DrawStatus(CDrawInfo& info) {
    int session;
    WORD own;
    {
        // Both values are copied under the engine lock, and the drawing happens after the lock is
        // released.
        EngineGuard guard(m_lock);
        session = m_sessionState;
        own = m_ownStatus;
    }
    int x = info.rcItem.left, y = info.rcItem.top;
    DrawEngineIcon(info.hDC, x, y, session == 0 ? 121 : session == 1 ? 132 : 122);
    // The status icon covers the session icon only in state 2, which the service handler sets once
    // the server reports the user online.
    if (session == 2)
        if (int icon = StatusIcon(own)) DrawEngineIcon(info.hDC, x, y, icon);
}
