/*
 * Implements the self-drawn editor on a window class of its own. The window procedure finds the
 * CEdit through the window's user data and turns characters, keys, clicks and edit-control
 * messages into changes to the one layout element's items. Edits end in Changed, which joins
 * surrogate halves, invalidates the layout, scrolls the caret into view, repaints and sends
 * EN_CHANGE to the parent. CaretPoint places a caret index from the layout's row counts and
 * heights, and HitTest inverts it by trying every index. Painting is double-buffered through a
 * memory bitmap.
 */
#include "controls/CEdit.h"

#include <algorithm>

#include "controls/CCharItem.h"
#include "controls/CGIFItem.h"

namespace {

const WCHAR kClassName[] = u"Edit Box Wnd Class";

// Used as both coordinates each time a picture's animation is started by InsertGIF or
// StartGIFAnimation.
constexpr int kUnplaced = -32000;

}  // namespace

// Items() and every font lookup read element 0, so that element has to exist from construction
// onward. The copy includes the face name's terminator.
CEdit::CEdit() {
    m_layout.m_elements.emplace_back();
    LOGFONTW& font = m_layout.m_elements[0].font;
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
}

// The user data is cleared before DestroyWindow, so messages sent during destruction fall through
// to DefWindowProcW instead of reaching this object.
CEdit::~CEdit() {
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrW(m_window, GWL_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_measureDC) DeleteDC(m_measureDC);
}

// Returns 1 on success and 0 if class registration or window creation fails. The class is
// registered only once, and `this` travels as the creation parameter for WM_CREATE to store.
int CEdit::Create(unsigned long style, const RECT& rect, HWND parent, unsigned int id) {
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, kClassName, &existing)) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = kClassName;
        if (!RegisterClassW(&windowClass)) return 0;
    }
    m_window = CreateWindowExW(0, kClassName, u"", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, this);
    if (!m_window) return 0;
    m_measureDC = CreateCompatibleDC(nullptr);
    StartGIFAnimation();
    return 1;
}

LRESULT CALLBACK CEdit::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_CREATE find no pointer and get default handling.
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* edit = reinterpret_cast<CEdit*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (!edit) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        edit->OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Background erasing is skipped because OnPaint covers the whole client area from its own
        // bitmap.
        return 1;
    case WM_CHAR:
        edit->OnChar(WCHAR(wParam));
        return 0;
    case WM_KEYDOWN:
        edit->OnKey(UINT(wParam));
        return 0;
    // Focus is taken first, because the caret is painted only while the window has focus.
    case WM_LBUTTONDOWN:
        ::SetFocus(window);
        edit->OnTap(short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
        edit->Repaint();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    // At most wParam - 1 units are copied, plus a terminator. For example, wParam 5 with the text
    // "hello" copies "hell" and returns 4.
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        CString text = edit->GetText();
        int length = std::min(text.GetLength(), int(wParam) - 1);
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        std::copy_n(static_cast<const WCHAR*>(text), length, out);
        out[length] = 0;
        return length;
    }
    case WM_GETTEXTLENGTH:
        return edit->TextLength();
    case WM_SETTEXT: {
        // The new text replaces everything, and the caret goes to its end.
        CItems items(CString(reinterpret_cast<const WCHAR*>(lParam)));
        edit->SetData(items, int(items.size()));
        return TRUE;
    }
    // There is no selection, so start and end are both the caret, given as an item index.
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(edit->m_caret);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(edit->m_caret);
        return LRESULT(MAKEWPARAM(edit->m_caret, edit->m_caret));
    case EM_SETSEL:
        // A negative position puts the caret at the end. Any other position is clamped by
        // SetCurrentPos, and lParam is ignored.
        edit->SetCurrentPos(int(LONG(wParam)) < 0 ? int(edit->Items().size()) : int(wParam));
        return 0;
    // A limit of 0 means no limit, because Fits accepts everything when m_limit <= 0.
    case EM_LIMITTEXT:
        edit->m_limit = int(wParam);
        return 0;
    // Clearing m_window here turns Repaint, SetFocus and the caret calls into no-ops after
    // destruction.
    case WM_DESTROY:
        edit->m_window = nullptr;
        SetWindowLongPtrW(window, GWL_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// With no window, ClientWidth and ClientHeight both give 0.
int CEdit::ClientWidth() {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    return client.right;
}

int CEdit::ClientHeight() {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    return client.bottom;
}

// Measured on the text given back, so each line feed counts as two characters.
int CEdit::TextLength() {
    return GetText().GetLength();
}

// Example: with a limit of 10 and a text of 9, pressing Enter asks for 2, reaches 11 and is
// refused with EN_MAXTEXT.
bool CEdit::Fits(int addedCharacters) {
    if (m_limit <= 0 || TextLength() + addedCharacters <= m_limit) return true;
    // Refused where the user sees it: the parent learns the text is full.
    if (m_window)
        SendMessageW(GetParent(m_window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_window), EN_MAXTEXT),
                     reinterpret_cast<LPARAM>(m_window));
    return false;
}

// Surrogates are joined before the layout is invalidated, so remeasuring sees whole pairs. The
// scroll is fixed before the repaint uses it, and the parent hears of the change last.
void CEdit::Changed() {
    Items().JoinSurrogates();
    m_layout.Invalidate();
    ShowCaretOnView();
    Repaint();
    if (m_window)
        SendMessageW(GetParent(m_window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_window), EN_CHANGE),
                     reinterpret_cast<LPARAM>(m_window));
}

// Neither checks the limit nor calls Changed; callers do both.
void CEdit::Insert(CItem* item) {
    Items().insert(Items().begin() + m_caret, item);
    ++m_caret;
}

// The face name is cut to LF_FACESIZE - 1 units and always terminated.
void CEdit::SetFont(CString face, int height) {
    LOGFONTW& font = m_layout.m_elements[0].font;
    font.lfHeight = height;
    const WCHAR* name = face;
    int i = 0;
    for (; name[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = name[i];
    font.lfFaceName[i] = 0;
    m_layout.Invalidate();
    Repaint();
}

CString CEdit::GetText() {
    return Items().GetText();
}

void CEdit::ResetText() {
    Items().DeleteAll();
    m_caret = 0;
    m_scrollPos = 0;
    Changed();
}

// The limit is checked against the length of `text`, whether the picture or its code ends up
// inserted.
void CEdit::InsertGIF(CString path, CString text) {
    if (!Fits(text.GetLength())) return;
    auto* picture = new CGIFItem();
    picture->SetText(text);
    if (!picture->Load(path)) {
        // A missing picture still puts the user's code in the text.
        delete picture;
        // Clearing `code` afterwards leaves it no longer listing the items that now sit in the
        // editor.
        CItems code(text);
        for (CItem* item : code) Insert(item);
        code.clear();
    } else {
        Insert(picture);
        if (m_window) picture->GetImage().Show(m_window, kUnplaced, kUnplaced);
    }
    Changed();
}

// The caret is clamped to the item count; for example, 50 on 10 items gives 10.
void CEdit::SetData(const CItems& items, int caret) {
    Items() = items;
    m_caret = std::clamp(caret, 0, int(Items().size()));
    StartGIFAnimation();
    Changed();
}

CItems CEdit::GetData() {
    return Items();
}

// Example: with items [a, high, low], position 2 becomes 3.
void CEdit::SetCurrentPos(int pos) {
    m_caret = std::clamp(pos, 0, int(Items().size()));
    // Never between the halves of one character.
    if (m_caret > 0 && m_caret < int(Items().size()) && Items()[size_t(m_caret)]->GetKind() == ItemKind::Character) {
        WCHAR unit = static_cast<CCharItem*>(Items()[size_t(m_caret)])->GetChar();
        if (unit >= 0xDC00 && unit <= 0xDFFF) ++m_caret;
    }
    ShowCaretOnView();
    Repaint();
}

// Does nothing without a window; Create calls it again, so pictures set before that start there.
void CEdit::StartGIFAnimation() {
    if (!m_window) return;
    for (CItem* item : Items())
        if (item->GetKind() == ItemKind::Picture) static_cast<CGIFItem*>(item)->GetImage().Show(m_window, kUnplaced, kUnplaced);
}

void CEdit::SetFocus() {
    if (m_window) ::SetFocus(m_window);
}

void CEdit::Enable(int enable) {
    if (m_window) EnableWindow(m_window, enable ? TRUE : FALSE);
}

// Paints synchronously, without erasing.
void CEdit::Repaint() {
    if (!m_window) return;
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
}

// Lays the items out at the current width, then walks them. Each row holds the number of items
// given in m_rowCounts, and y grows by each passed row's height; x starts at a 2-pixel margin. The
// returned height is the row height clamped between one and two font heights: with a font height
// of 15, a row of 40 gives 30 and a row of 10 gives 15. The font is created here and deleted on
// both return paths.
void CEdit::CaretPoint(int index, int& x, int& y, int& height) {
    m_layout.CalcSizes(m_measureDC ? m_measureDC : (m_measureDC = CreateCompatibleDC(nullptr)), ClientWidth());
    HGDIOBJ old = SelectObject(m_measureDC, CreateFontIndirectW(&m_layout.m_elements[0].font));
    TEXTMETRICW metrics{};
    GetTextMetricsW(m_measureDC, &metrics);
    CItems& items = Items();
    x = 2;
    y = 0;
    height = metrics.tmHeight;
    size_t row = 0;
    int inRow = 0, lastX = 2, lastY = 0, lastHeight = height;
    for (int i = 0; i < int(items.size()); ++i) {
        // A loop rather than a test, so rows counting zero items are passed over as well.
        while (row < m_layout.m_rowCounts.size() && inRow >= m_layout.m_rowCounts[row]) {
            y += m_layout.m_rowHeights[row];
            ++row;
            inRow = 0;
            x = 2;
        }
        int rowHeight = row < m_layout.m_rowHeights.size() ? m_layout.m_rowHeights[row] : height;
        if (i == index) {
            // Before a line feed the caret stays at the end of its line.
            bool lineFeed = items[size_t(i)]->GetKind() == ItemKind::Character &&
                            static_cast<CCharItem*>(items[size_t(i)])->GetChar() == 10;
            // If the layout put the line feed at the start of a row, the caret still sits just
            // after the item before it.
            if (lineFeed && i > 0) {
                x = lastX;
                y = lastY;
                height = lastHeight;
            } else {
                height = std::max<int>(int(metrics.tmHeight), std::min(rowHeight, int(metrics.tmHeight) * 2));
            }
            DeleteObject(SelectObject(m_measureDC, old));
            return;
        }
        x += items[size_t(i)]->GetSize(m_measureDC).cx;
        ++inRow;
        lastX = x;
        lastY = y;
        lastHeight = std::max<int>(int(metrics.tmHeight), std::min(rowHeight, int(metrics.tmHeight) * 2));
    }
    // This is reached when `index` is at or past the end. Empty text keeps x 2, y 0 and the font
    // height.
    if (!items.empty()) {
        bool endsWithLineFeed = items.back()->GetKind() == ItemKind::Character &&
                                static_cast<CCharItem*>(items.back())->GetChar() == 10;
        if (endsWithLineFeed) {
            // After a final line feed the caret waits on the new empty line.
            x = 2;
            // Example: with lastY 0 and a last row height of 20, the caret goes to y 15.
            y = lastY + (m_layout.m_rowHeights.empty() ? height : m_layout.m_rowHeights.back() - 5);
        } else {
            x = lastX;
            y = lastY;
        }
        height = lastHeight;
    }
    DeleteObject(SelectObject(m_measureDC, old));
}

// Vertical distance is weighted by 1000 so that any row difference outweighs horizontal distance.
// A point 3 pixels below a row's bottom gives dy 4, which is 4000 before the horizontal part. On a
// tie the lower index is kept.
int CEdit::HitTest(int x, int y) {
    int best = int(Items().size()), bestDistance = 1 << 30;
    for (int i = 0; i <= int(Items().size()); ++i) {
        int cx = 0, cy = 0, height = 0;
        CaretPoint(i, cx, cy, height);
        int dy = y < cy ? cy - y : (y >= cy + height ? y - (cy + height) + 1 : 0);
        int distance = dy * 1000 + std::abs(x - cx);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Scrolls as little as possible. With a client height of 100, a caret at y 120 of height 15 and
// scroll 0, the scroll becomes 35.
void CEdit::ShowCaretOnView() {
    if (!m_window) return;
    int x = 0, y = 0, height = 0;
    CaretPoint(m_caret, x, y, height);
    if (y < m_scrollPos) m_scrollPos = y;
    if (y + height > m_scrollPos + ClientHeight()) m_scrollPos = y + height - ClientHeight();
    m_scrollPos = std::max(0, m_scrollPos);
}

void CEdit::OnChar(WCHAR unit) {
    CItems& items = Items();
    if (unit == 8) {  // backspace
        if (m_caret == 0) return;
        --m_caret;
        // If the item now before the caret is a high surrogate, it is deleted as well, so a pair
        // goes as one character.
        items.Delete(items.begin() + m_caret);
        // The first half of a character outside the plane goes with it.
        if (m_caret > 0 && items[size_t(m_caret - 1)]->GetKind() == ItemKind::Character) {
            WCHAR before = static_cast<CCharItem*>(items[size_t(m_caret - 1)])->GetChar();
            if (before >= 0xD800 && before <= 0xDBFF) {
                --m_caret;
                items.Delete(items.begin() + m_caret);
            }
        }
        Changed();
        return;
    }
    // A carriage return inserts a line feed item. When it is inserted at the end of the text, the
    // parent also gets WM_COMMAND with notification code 0, after EN_CHANGE.
    if (unit == 13) {
        if (!Fits(2)) return;  // a line feed reads as carriage return and line feed
        bool atEnd = m_caret == int(items.size());
        Insert(new CCharItem(10));
        Changed();
        if (atEnd && m_window)
            SendMessageW(GetParent(m_window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_window), 0),
                         reinterpret_cast<LPARAM>(m_window));
        return;
    }
    // Other control characters, tab among them, are ignored.
    if (unit <= 31) return;
    if (!Fits(1)) return;
    Insert(new CCharItem(unit));
    Changed();
}

void CEdit::OnKey(UINT key) {
    CItems& items = Items();
    int x = 0, y = 0, height = 0;
    switch (key) {
    case VK_LEFT:
        if (m_caret > 0) {
            int target = m_caret - 1;
            auto unitAt = [&](int index) {
                CItem* item = items[size_t(index)];
                return item->GetKind() == ItemKind::Character ? static_cast<CCharItem*>(item)->GetChar() : WCHAR(0);
            };
            // Over a whole character outside the plane at once.
            if (target > 0 && unitAt(target) >= 0xDC00 && unitAt(target) <= 0xDFFF && unitAt(target - 1) >= 0xD800 &&
                unitAt(target - 1) <= 0xDBFF)
                --target;
            SetCurrentPos(target);
        }
        return;
    case VK_RIGHT:
        if (m_caret < int(items.size())) SetCurrentPos(m_caret + 1);
        return;
    case VK_HOME:
        SetCurrentPos(0);
        return;
    case VK_END:
        SetCurrentPos(int(items.size()));
        return;
    // Hit-tests at the caret's x, one pixel above its row or just below it.
    case VK_UP:
    case VK_DOWN:
        CaretPoint(m_caret, x, y, height);
        SetCurrentPos(HitTest(x, key == VK_UP ? y - 1 : y + height));
        return;
    // Moving right jumps over a whole pair, so the backspace that follows removes both of its
    // halves.
    case VK_DELETE:
        if (m_caret < int(items.size())) {
            SetCurrentPos(m_caret + 1);
            OnChar(8);
        }
        return;
    default:
        return;
    }
}

void CEdit::OnTap(int x, int y) {
    // Converts the click to content coordinates by adding the scroll offset.
    SetCurrentPos(HitTest(x, y + m_scrollPos));
}

// Everything is drawn into a memory bitmap of at least 1 x 1, shifted up by the scroll, then
// copied in one BitBlt. The layout is re-rendered only when NeedsRender says the width requires
// it. The caret is a 1-pixel-wide bar drawn only while focused.
void CEdit::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    const int width = ClientWidth(), height = ClientHeight();
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1));
    HGDIOBJ oldBitmap = SelectObject(memory, canvas);
    RECT client{0, 0, width, height};
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (m_layout.NeedsRender(width)) m_layout.Render(memory, width);
    m_layout.Draw(memory, POINT{0, -m_scrollPos});
    if (GetFocus() == m_window) {
        int x = 0, y = 0, caretHeight = 0;
        CaretPoint(m_caret, x, y, caretHeight);
        RECT caret{x, y - m_scrollPos, x + 1, y - m_scrollPos + caretHeight};
        FillRect(memory, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(m_window, &paint);
}
