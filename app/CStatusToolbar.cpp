/*
 * Manages a Win32 toolbar control holding one status button per added protocol and, while the
 * unread list is non-empty, one unread-messages button. Create builds the window with the position
 * style and calls Rebuild; AddProtocol and any change to what the buttons show need Rebuild again,
 * which replaces the image list and every button. The unread list is a mutex-guarded list of
 * contacts that several threads may change, while Rebuild only reads whether it is empty. Destroy,
 * also run by the destructor, frees both the window and the image list.
 */
#include "app/CStatusToolbar.h"

#include <algorithm>

#include "imbridge/CDrawInfo.h"
#include "imbridge/CProtocol.h"

namespace {

// Indexed by m_position (0-3); the default 2 gives a horizontal strip at the top.
constexpr DWORD kPositionStyles[] = {CCS_VERT | CCS_TOP, CCS_VERT | CCS_BOTTOM, CCS_TOP, CCS_BOTTOM};
// Resource id of the unread button's icon, loaded from the module given to Create.
constexpr UINT kUnreadIcon = 137;

// A 16x16 picture filled with the strip's colour, painted by `paint`.
template <typename Paint>
HBITMAP Picture(COLORREF background, Paint paint) {
    // The bitmap is made compatible with the screen, not with the memory DC, which starts with a
    // one-pixel monochrome bitmap; the caller owns the returned bitmap.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, CStatusToolbar::kButtonSize, CStatusToolbar::kButtonSize);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, CStatusToolbar::kButtonSize, CStatusToolbar::kButtonSize};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // Called while the bitmap is selected, so `paint` draws into it; it is deselected before the
    // DC is deleted so the bitmap can be used afterwards.
    paint(memory, all);
    SelectObject(memory, old);
    DeleteDC(memory);
    return bitmap;
}

}  // namespace

CStatusToolbar::CStatusToolbar() : m_background(GetSysColor(COLOR_BTNFACE)) {}

CStatusToolbar::~CStatusToolbar() { Destroy(); }

HWND CStatusToolbar::Create(HWND parent, HINSTANCE resources) {
    m_resources = resources;
    // m_position indexes kPositionStyles unchecked, so it has to stay within 0-3.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | kPositionStyles[m_position];
    m_window = CreateWindowExW(0, u"ToolbarWindow32", nullptr, style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(UINT_PTR(kControlId)), nullptr, nullptr);
    if (!m_window) return nullptr;
    // Both sizes are set before any button exists; 16 by 16 matches the image list that Rebuild
    // creates.
    SendMessageW(m_window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(m_window, TB_SETBITMAPSIZE, 0, MAKELPARAM(kButtonSize, kButtonSize));
    Rebuild();
    return m_window;
}

void CStatusToolbar::Destroy() {
    // IsWindow covers a window already destroyed along with its parent; both handles are cleared
    // so a second call does nothing.
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
    m_window = nullptr;
    if (m_images) ImageList_Destroy(m_images);
    m_images = nullptr;
}

int CStatusToolbar::GetHeight() const {
    // 0 before Create succeeds or once the window is gone; otherwise the outer height, border
    // included.
    if (!m_window || !IsWindow(m_window)) return 0;
    RECT rect;
    GetWindowRect(m_window, &rect);
    return rect.bottom - rect.top;
}

void CStatusToolbar::AddProtocol(CProtocol* protocol) {
    m_protocols.push_back(protocol);
    Rebuild();
}

CProtocol* CStatusToolbar::GetProtocol(size_t index) const {
    // An out-of-range index, such as a command past the last protocol, gives null.
    return index < m_protocols.size() ? m_protocols[index] : nullptr;
}

bool CStatusToolbar::AddUnread(CCLItem* item) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Null items and items already listed are refused, so each contact appears once and the result
    // tells whether a rebuild is needed.
    if (!item || std::find(m_unread.begin(), m_unread.end(), item) != m_unread.end()) return false;
    m_unread.push_back(item);
    return true;
}

bool CStatusToolbar::RemoveUnread(CCLItem* item) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t before = m_unread.size();
    // list::remove drops every equal pointer; since AddUnread refuses duplicates, that is at most
    // one.
    m_unread.remove(item);
    return m_unread.size() != before;
}

bool CStatusToolbar::DropAllUnread() {
    std::lock_guard<std::mutex> guard(m_lock);
    bool had = !m_unread.empty();
    m_unread.clear();
    return had;
}

std::vector<CCLItem*> CStatusToolbar::GetUnread() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_unread.begin(), m_unread.end()};
}

void CStatusToolbar::Rebuild() {
    // Does nothing before Create; protocols added earlier are picked up by the Rebuild inside
    // Create.
    if (!m_window) return;
    while (SendMessageW(m_window, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(m_window, TB_DELETEBUTTON, 0, 0);
    HIMAGELIST images = ImageList_Create(kButtonSize, kButtonSize, ILC_COLOR32, 4, 4);
    ImageList_SetBkColor(images, m_background);
    // The new list is handed to the toolbar before the old one is destroyed, so the control never
    // refers to a freed list.
    SendMessageW(m_window, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (m_images) ImageList_Destroy(m_images);
    m_images = images;

    std::vector<TBBUTTON> buttons;
    auto add = [&](HBITMAP picture, UINT command) {
        TBBUTTON button{};
        // ImageList_Add copies the picture into the list, which is why the bitmap is deleted right
        // after; the returned index becomes the button's image.
        button.iBitmap = ImageList_Add(m_images, picture, nullptr);
        button.idCommand = int(command);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BYTE(TBSTYLE_BUTTON);
        buttons.push_back(button);
        DeleteObject(picture);
    };
    for (size_t n = 0; n < m_protocols.size(); ++n) {
        CProtocol* protocol = m_protocols[n];
        add(Picture(m_background,
                    [protocol](HDC dc, const RECT& all) {
                        CDrawInfo info;
                        info.hDC = dc;
                        info.rcItem = all;
                        info.bSelected = 0;
                        info.bDrawIcon = 1;
                        info.fontHeight = -12;
                        protocol->DrawStatus(info);
                    }),
            kStatusCommand + UINT(n));
    }
    // Only emptiness is read under the lock; the icon is loaded and drawn after the lock is
    // released.
    bool unread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        unread = !m_unread.empty();
    }
    if (unread) {
        HICON icon = LoadIconW(m_resources, MAKEINTRESOURCEW(kUnreadIcon));
        add(Picture(m_background,
                    [icon](HDC dc, const RECT&) {
                        if (icon) DrawIconEx(dc, 0, 0, icon, kButtonSize, kButtonSize, 0, nullptr, DI_NORMAL);
                    }),
            kUnreadCommand);
        // The icon has already been drawn into the bitmap, so it is no longer needed.
        if (icon) DestroyIcon(icon);
    }
    if (!buttons.empty())
        SendMessageW(m_window, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    // Resizes the strip to fit the new set of buttons.
    SendMessageW(m_window, TB_AUTOSIZE, 0, 0);
    InvalidateRect(m_window, nullptr, TRUE);
}

void CStatusToolbar::Layout() {
    if (m_window) SendMessageW(m_window, TB_AUTOSIZE, 0, 0);
}

std::vector<UINT> CStatusToolbar::GetButtonCommands() const {
    std::vector<UINT> commands;
    if (!m_window) return commands;
    // Reads the live control, so the result reflects the last Rebuild, with the unread button,
    // when present, after every status button.
    LRESULT count = SendMessageW(m_window, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (SendMessageW(m_window, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button)))
            commands.push_back(UINT(button.idCommand));
    }
    return commands;
}
