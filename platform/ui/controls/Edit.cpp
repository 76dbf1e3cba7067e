// EDIT: single-line (scrolling sideways with ES_AUTOHSCROLL) and
// multi-line (wrapping at words, with a vertical scroll bar) text fields.
// Selection by Shift with the arrows and by dragging the stylus; cut, copy,
// paste and undo through the clipboard; a text limit that reports
// EN_MAXTEXT. Only the lines that change are repainted.
#include "platform/ui/controls/Edit.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/controls/StandardControlSupport.h"
#include "platform/ui/controls/EditText.h"
#include "platform/ui/controls/StandardControls.h"

namespace platform::ui {
namespace {

// Pixels kept free at both the left and right of the text.
constexpr int kMargin = 2;

// Attached in WM_CREATE and detached in WM_NCDESTROY; `style` is reread from the window on every
// message.
struct EditState {
    EditText text;
    DWORD style = 0;
    bool focused = false;
    bool dragging = false;
    bool creating = true;
    int firstLine = 0;  // multi-line: the top line shown
    int scrollX = 0;    // single-line: pixels scrolled sideways
    // Stays at 13 only until LayOut reads the font's tmHeight.
    int lineHeight = 13;
    // -1 means no remembered column; the first Up, Down, PageUp or PageDown sets it, so moving
    // through short lines keeps the original column.
    int preferredX = -1;  // kept while moving up and down
    char16_t passwordChar = u'*';
};

bool MultiLine(const EditState& s) { return s.style & ES_MULTILINE; }
bool ReadOnly(const EditState& s) { return s.style & ES_READONLY; }

RECT TextArea(HWND edit) {
    RECT client;
    GetClientRect(edit, &client);
    // The right edge never falls below kMargin, so the width is never negative.
    return RECT{kMargin, 0, std::max<LONG>(kMargin, client.right - kMargin), client.bottom};
}

int VisibleLines(HWND edit, const EditState& s) {
    RECT area = TextArea(edit);
    // At least 1, even when the window is shorter than a line: a 40-pixel area with 13-pixel lines
    // gives 3.
    return std::max(1, int(area.bottom - area.top) / std::max(1, s.lineHeight));
}

// Measures with the control's font on a memory context.
struct Measurer {
    HDC dc;
    HGDIOBJ old;
    // Selects the control's font into a screen-compatible memory context and restores it before
    // deleting the context on destruction.
    explicit Measurer(HWND edit) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, ControlFont(edit))) {}
    ~Measurer() {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
};

// Lays the text out with the control's font: all of it, or (`rewrap`)
// only the lines an edit touched.
EditLineRange LayOut(HWND edit, EditState& s, bool rewrap = false) {
    Measurer m(edit);
    HDC dc = m.dc;
    // Fills `extents` with cumulative widths, so entry k is the width of the first k+1 units;
    // EditText holds this callback only for the duration of the layout call.
    EditText::Measure measure = [dc](const char16_t* text, int count, std::vector<int>& extents) {
        extents.assign(size_t(count), 0);
        SIZE size{};
        GetTextExtentExPointW(dc, text, count, 0, nullptr, extents.data(), &size);
    };
    TEXTMETRICW metrics{};
    GetTextMetricsW(m.dc, &metrics);
    s.lineHeight = std::max<int>(1, metrics.tmHeight);
    RECT area = TextArea(edit);
    // Only a multi-line field without WS_HSCROLL wraps; a width of 0 tells EditText not to wrap.
    bool wrap = MultiLine(s) && !(s.style & WS_HSCROLL);
    int width = wrap ? int(area.right - area.left) : 0;
    bool password = s.style & ES_PASSWORD;
    return rewrap ? s.text.Rewrap(measure, width, MultiLine(s), password, s.passwordChar)
                  : s.text.LayOut(measure, width, MultiLine(s), password, s.passwordChar);
}

int LineX(HWND edit, const EditState& s, int line) {
    RECT area = TextArea(edit);
    int width = s.text.lines()[size_t(line)].width, room = area.right - area.left;
    DWORD align = s.style & (ES_CENTER | ES_RIGHT);
    int shift = align == ES_CENTER ? (room - width) / 2 : align == ES_RIGHT ? room - width : 0;
    return area.left + std::max(0, shift) - s.scrollX;
}

POINT PointOf(HWND edit, const EditState& s, int at) {
    int line = s.text.LineOf(at);
    // y is relative to the top shown line, so a position above the view has a negative y.
    return POINT{LineX(edit, s, line) + s.text.XOf(at), (line - s.firstLine) * s.lineHeight};
}

void UpdateScrollBar(HWND edit, const EditState& s) {
    if (!(s.style & WS_VSCROLL)) return;
    // The range is 0..lines-1 and the page is the number of visible lines; SIF_DISABLENOSCROLL
    // leaves the bar shown but disabled when everything fits.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                    int(s.text.lines().size()) - 1, UINT(VisibleLines(edit, s)), s.firstLine, 0};
    SetScrollInfo(edit, SB_VERT, &info, TRUE);
}

void PlaceCaret(HWND edit, const EditState& s) {
    if (!s.focused) return;
    POINT at = PointOf(edit, s, s.text.caret());
    SetCaretPos(at.x, at.y);
}

// Scrolls so the caret shows; true when the view moved.
bool ShowCaretPosition(HWND edit, EditState& s) {
    bool moved = false;
    if (MultiLine(s)) {
        int line = s.text.LineOf(s.text.caret()), visible = VisibleLines(edit, s);
        int first = std::clamp(s.firstLine, line - visible + 1, line);
        moved = first != s.firstLine;
        s.firstLine = first;
    } else {
        RECT area = TextArea(edit);
        int x = s.text.XOf(s.text.caret()), room = area.right - area.left, scroll = s.scrollX;
        // A caret past the right edge scrolls so it lands a quarter of the room in from that edge:
        // room 100, x 130, scroll 0 gives a scroll of 55 and the caret at 75.
        if (x - scroll > room) scroll = x - room + room / 4;
        if (x - scroll < 0) scroll = std::max(0, x - room / 4);
        // A line that fits whole is never scrolled, whatever the caret did.
        if (s.text.lines()[0].width <= room) scroll = 0;
        moved = scroll != s.scrollX;
        s.scrollX = scroll;
    }
    return moved;
}

void InvalidateLines(HWND edit, const EditState& s, int from, int to) {
    RECT client;
    GetClientRect(edit, &client);
    RECT band{0, (from - s.firstLine) * s.lineHeight, client.right, (to - s.firstLine + 1) * s.lineHeight};
    // A negative `to` stretches the band to the bottom of the client area, for when lines below
    // have moved.
    if (to < 0) band.bottom = client.bottom;
    InvalidateRect(edit, &band, TRUE);
}

// After the text changed: re-wrap the lines it touched, repaint those
// (and everything below when lines came or went), keep the caret in view.
void Refresh(HWND edit, EditState& s) {
    // Only the lines the last edit touched are re-wrapped; an unchanged text returns an empty
    // range.
    EditLineRange changed = LayOut(edit, s, true);
    bool scrolled = ShowCaretPosition(edit, s);
    // A single-line field or a moved view is repainted whole; when the line count changed,
    // everything from the first changed line down is repainted.
    if (scrolled || !MultiLine(s))
        InvalidateRect(edit, nullptr, TRUE);
    else if (changed.first <= changed.last || changed.moved)
        InvalidateLines(edit, s, changed.first, changed.moved ? -1 : changed.last);
    UpdateScrollBar(edit, s);
    PlaceCaret(edit, s);
}

void SelectionChanged(HWND edit, EditState& s, int oldStart, int oldEnd) {
    bool scrolled = ShowCaretPosition(edit, s);
    if (scrolled || !MultiLine(s)) {
        InvalidateRect(edit, nullptr, TRUE);
    } else if (oldStart != s.text.selectionStart() || oldEnd != s.text.selectionEnd()) {
        // Repaints the lines spanning the union of the old and new selections; a caret move with
        // no selection on either side needs no repaint.
        int from = std::min(oldStart, s.text.selectionStart()), to = std::max(oldEnd, s.text.selectionEnd());
        InvalidateLines(edit, s, s.text.LineOf(from), s.text.LineOf(to));
    }
    // The scroll bar changes only when the view moved.
    if (scrolled) UpdateScrollBar(edit, s);
    PlaceCaret(edit, s);
}

void MoveSelection(HWND edit, EditState& s, int anchor, int caret) {
    // The old bounds are taken before Select so that SelectionChanged can repaint what the old
    // highlight covered.
    int oldStart = s.text.selectionStart(), oldEnd = s.text.selectionEnd();
    s.text.EndTyping();
    s.text.Select(anchor, caret);
    SelectionChanged(edit, s, oldStart, oldEnd);
}

// What typing or pasting may put in: ES_NUMBER takes digits only, a
// single-line field no line breaks (it stops at the first), case styles
// change the letters.
std::u16string Filter(const EditState& s, std::u16string text) {
    if (!MultiLine(s)) {
        // "ab\r\ncd" becomes "ab" in a single-line field.
        size_t cut = text.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) text.resize(cut);
    }
    if (s.style & ES_NUMBER)
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return c < u'0' || c > u'9'; }), text.end());
    // With both case styles set, the lower-casing runs last and wins.
    if (s.style & ES_UPPERCASE) CharUpperBuffW(text.data(), DWORD(text.size()));
    if (s.style & ES_LOWERCASE) CharLowerBuffW(text.data(), DWORD(text.size()));
    return text;
}

// A change made by the user or by EM_REPLACESEL: EN_MAXTEXT when the limit
// cut it, EN_UPDATE before the new text shows, EN_CHANGE after.
bool Replace(HWND edit, EditState& s, const std::u16string& text, bool undoable, bool typing) {
    bool truncated = false;
    // Typing at the limit with no selection cuts the text to nothing: EN_MAXTEXT is still sent,
    // but ReplaceSelection reports no change and nothing else happens.
    bool changed = s.text.ReplaceSelection(text, undoable, typing, truncated);
    if (truncated) NotifyParent(edit, EN_MAXTEXT);
    if (!changed) return false;
    NotifyParent(edit, EN_UPDATE);
    Refresh(edit, s);
    NotifyParent(edit, EN_CHANGE);
    return true;
}

void Copy(HWND edit, const EditState& s) {
    // Password fields never put their text on the clipboard.
    if (!s.text.hasSelection() || (s.style & ES_PASSWORD)) return;
    std::u16string part = s.text.text().substr(size_t(s.text.selectionStart()), size_t(s.text.selectionEnd() - s.text.selectionStart()));
    if (!OpenClipboard(edit)) return;
    EmptyClipboard();
    HANDLE block = LocalAlloc(LMEM_FIXED, (part.size() + 1) * sizeof(char16_t));
    if (block) {
        std::memcpy(block, part.c_str(), (part.size() + 1) * sizeof(char16_t));
        // Once SetClipboardData succeeds the clipboard owns the block; only on failure is it freed
        // here.
        if (!SetClipboardData(CF_UNICODETEXT, block)) LocalFree(block);
    }
    CloseClipboard();
}

void Paste(HWND edit, EditState& s) {
    if (ReadOnly(s) || !OpenClipboard(edit)) return;
    std::u16string text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        // The scan is bounded by the block's size, so data without a terminator cannot be read
        // past its end; the text stops at the first null.
        size_t units = LocalSize(block) / sizeof(char16_t);
        auto* data = static_cast<const char16_t*>(LocalLock(block));
        size_t length = 0;
        while (data && length < units && data[length]) ++length;
        if (data) text.assign(data, length);
    }
    CloseClipboard();
    // Pasted text goes through the same filter as typing and makes an undo step of its own, which
    // is never merged with typing.
    if (!text.empty()) Replace(edit, s, Filter(s, text), true, false);
}

void Cut(HWND edit, EditState& s) {
    if (ReadOnly(s) || !s.text.hasSelection()) return;
    // In a password field Copy does nothing, yet the selection is still deleted.
    Copy(edit, s);
    Replace(edit, s, u"", true, false);
}

void Clear(HWND edit, EditState& s) {
    if (!ReadOnly(s) && s.text.hasSelection()) Replace(edit, s, u"", true, false);
}

void Paint(HWND edit, EditState& s) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(edit, &paint);
    bool enabled = IsWindowEnabled(edit);
    // Read-only and disabled fields ask the parent for WM_CTLCOLORSTATIC colours.
    UINT colourMessage = (ReadOnly(s) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH background = ControlColours(edit, dc, colourMessage, COLOR_WINDOW);
    COLORREF textColour = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(edit));
    RECT client;
    GetClientRect(edit, &client);
    // Only the update rectangle is filled, since WM_ERASEBKGND is answered without erasing.
    FillRect(dc, &paint.rcPaint, background);
    RECT area = TextArea(edit);
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    bool showSelection = s.text.hasSelection() && (s.focused || (s.style & ES_NOHIDESEL));
    int selStart = s.text.selectionStart(), selEnd = s.text.selectionEnd();
    const auto& lines = s.text.lines();
    int first = MultiLine(s) ? std::max(s.firstLine, s.firstLine + int(paint.rcPaint.top) / s.lineHeight) : 0;
    int last = MultiLine(s) ? std::min(int(lines.size()) - 1, s.firstLine + int(paint.rcPaint.bottom + s.lineHeight - 1) / s.lineHeight) : 0;
    SetBkMode(dc, TRANSPARENT);
    for (int index = first; index <= last; ++index) {
        const EditLine& line = lines[size_t(index)];
        int y = (index - s.firstLine) * s.lineHeight, x = LineX(edit, s, index);
        std::u16string shown = s.text.Shown(line);
        const std::vector<int>& extents = s.text.ExtentsOf(index);
        // Selection bounds are clamped into this line, so `from >= to` means the line has nothing
        // selected.
        int from = std::clamp(selStart - line.start, 0, line.length), to = std::clamp(selEnd - line.start, 0, line.length);
        // Offset k maps to extents[k-1], and offset 0 maps to 0.
        auto xAt = [&](int offset) { return offset <= 0 || extents.empty() ? 0 : extents[size_t(std::min<int>(offset, int(extents.size()))) - 1]; };
        SetTextColor(dc, textColour);
        if (!showSelection || from >= to) {
            // Otherwise the line is drawn in three runs: the text before the selection, the
            // selected text in highlight colours over its band, and the text after it.
            TextOutW(dc, x, y, shown.c_str(), int(shown.size()));
        } else {
            TextOutW(dc, x, y, shown.c_str(), from);
            RECT band{x + xAt(from), y, x + xAt(to), y + s.lineHeight};
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOutW(dc, x + xAt(from), y, shown.c_str() + from, to - from);
            SetTextColor(dc, textColour);
            TextOutW(dc, x + xAt(to), y, shown.c_str() + to, line.length - to);
        }
        // A selected line break shows as a small highlighted cell.
        if (showSelection && MultiLine(s) && line.next > line.start + line.length && selStart <= line.start + line.length &&
            selEnd > line.start + line.length) {
            RECT cell{x + xAt(line.length), y, x + xAt(line.length) + s.lineHeight / 3, y + s.lineHeight};
            FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
    }
    (void)area;
    SelectObject(dc, oldFont);
    EndPaint(edit, &paint);
}

void ScrollTo(HWND edit, EditState& s, int firstLine) {
    // The last page starts at lines minus visible: 20 lines with 5 visible allow a first line of
    // at most 15.
    int most = std::max(0, int(s.text.lines().size()) - VisibleLines(edit, s));
    firstLine = std::clamp(firstLine, 0, most);
    // No repaint and no EN_VSCROLL when the view doesn't move.
    if (firstLine == s.firstLine) return;
    s.firstLine = firstLine;
    InvalidateRect(edit, nullptr, TRUE);
    UpdateScrollBar(edit, s);
    PlaceCaret(edit, s);
    NotifyParent(edit, EN_VSCROLL);
}

int ScrollCode(HWND edit, EditState& s, WORD code, int track) {
    int before = s.firstLine, page = VisibleLines(edit, s);
    switch (code) {
    case SB_LINEUP: ScrollTo(edit, s, s.firstLine - 1); break;
    case SB_LINEDOWN: ScrollTo(edit, s, s.firstLine + 1); break;
    case SB_PAGEUP: ScrollTo(edit, s, s.firstLine - page); break;
    case SB_PAGEDOWN: ScrollTo(edit, s, s.firstLine + page); break;
    case SB_TOP: ScrollTo(edit, s, 0); break;
    // The line count overshoots on purpose; ScrollTo clamps it to the last full page.
    case SB_BOTTOM: ScrollTo(edit, s, int(s.text.lines().size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(edit, s, track); break;
    default: break;
    }
    // The number of lines actually moved, negative for upward moves.
    return s.firstLine - before;
}

int PositionFromPoint(HWND edit, EditState& s, int x, int y) {
    // Negative y is floored: with 13-pixel lines, y -13 is one line above the view and y -14 is
    // two, so dragging above the view reaches earlier lines.
    int line = MultiLine(s) ? s.firstLine + (y < 0 ? -1 - (-y - 1) / s.lineHeight : y / s.lineHeight) : 0;
    line = std::clamp(line, 0, int(s.text.lines().size()) - 1);
    return s.text.PositionAt(line, x - LineX(edit, s, line));
}

void KeyDown(HWND edit, EditState& s, UINT key) {
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const EditText& t = s.text;
    int caret = t.caret(), target = -1;
    bool vertical = false;
    // Ctrl shortcuts are handled first; other keys held with Ctrl fall through, where Ctrl turns
    // Left and Right into word moves and Home and End into whole-text moves.
    if (control) {
        switch (key) {
        case 'C': Copy(edit, s); return;
        case 'X': Cut(edit, s); return;
        case 'V': Paste(edit, s); return;
        case 'Z':
            if (!ReadOnly(s)) SendMessageW(edit, EM_UNDO, 0, 0);
            return;
        case 'A': MoveSelection(edit, s, 0, t.length()); return;
        default: break;
        }
    }
    int line = t.LineOf(caret);
    const auto& lines = t.lines();
    switch (key) {
    case VK_LEFT:
        // Without Shift, Left on a selection collapses it to its start, and Right collapses it to
        // its end.
        target = !shift && t.hasSelection() ? t.selectionStart() : control ? t.PreviousWord(caret) : t.PreviousPosition(caret);
        break;
    case VK_RIGHT:
        target = !shift && t.hasSelection() ? t.selectionEnd() : control ? t.NextWord(caret) : t.NextPosition(caret);
        break;
    case VK_HOME: target = control ? 0 : lines[size_t(line)].start; break;
    case VK_END:
        target = control ? t.length() : lines[size_t(line)].start + lines[size_t(line)].length;
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!MultiLine(s)) {
            if (key == VK_UP || key == VK_DOWN) target = key == VK_UP ? t.PreviousPosition(caret) : t.NextPosition(caret);
            break;
        }
        int step = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -VisibleLines(edit, s) : VisibleLines(edit, s);
        int goal = std::clamp(line + step, 0, int(lines.size()) - 1);
        if (s.preferredX < 0) s.preferredX = t.XOf(caret);
        // When the goal is clamped back onto the current line (already at the top or bottom), the
        // caret jumps to the start or end of the text.
        target = goal == line ? (step < 0 ? 0 : t.length()) : t.PositionAt(goal, s.preferredX);
        vertical = true;
        break;
    }
    case VK_DELETE:
        if (ReadOnly(s)) return;
        if (shift) {
            Cut(edit, s);
        } else {
            // With no selection, Delete first selects the next position, so a CR LF pair or a
            // surrogate pair goes as one.
            if (!t.hasSelection()) s.text.Select(caret, t.NextPosition(caret));
            Replace(edit, s, u"", true, false);
        }
        return;
    case VK_INSERT:
        if (control) Copy(edit, s);
        else if (shift) Paste(edit, s);
        return;
    default: return;
    }
    if (target < 0) return;
    // Any move that isn't vertical forgets the remembered column.
    if (!vertical) s.preferredX = -1;
    int preferred = s.preferredX;
    // Shift keeps the anchor and extends the selection to the target.
    MoveSelection(edit, s, shift ? t.anchor() : target, target);
    s.preferredX = preferred;
}

void Character(HWND edit, EditState& s, char16_t c) {
    if (ReadOnly(s)) return;
    // Backspace removes the selection or the position before the caret; at the start of the text
    // it does nothing.
    if (c == 8) {
        if (!s.text.hasSelection()) {
            int caret = s.text.caret();
            if (caret == 0) return;
            s.text.Select(caret, s.text.PreviousPosition(caret));
        }
        Replace(edit, s, u"", true, false);
        return;
    }
    std::u16string typed;
    if (c == u'\r' || c == u'\n') {
        if (!MultiLine(s)) return;
        // Enter inserts CR LF in multi-line fields and is ignored in single-line ones.
        typed = u"\r\n";
    } else if (c == u'\t') {
        if (!MultiLine(s)) return;
        typed = u"\t";
    } else if (c < 32 || c == 127) {
        return;
    } else {
        typed = Filter(s, std::u16string(1, c));
        if (typed.empty()) return;
    }
    s.preferredX = -1;
    // `typing` lets consecutive characters merge into one undo step, as ReplaceSelection takes a
    // new snapshot only when no typing run is open.
    Replace(edit, s, typed, true, true);
}

std::u16string TextArgument(LPARAM lParam) {
    auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // A null lParam counts as empty text.
    return text ? std::u16string(text) : std::u16string();
}

LRESULT Selection(const EditState& s, WPARAM wParam, LPARAM lParam) {
    DWORD start = DWORD(s.text.selectionStart()), end = DWORD(s.text.selectionEnd());
    if (auto* out = reinterpret_cast<DWORD*>(wParam)) *out = start;
    if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = end;
    // Both full offsets still go to the out pointers; the packed result holds only 16 bits each,
    // so -1 signals that it can't.
    if (start > 0xFFFF || end > 0xFFFF) return -1;
    return LRESULT(MAKELPARAM(int(start), int(end)));
}

LRESULT EditMessage(HWND edit, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    EditText& t = s.text;
    switch (message) {
    case EM_GETSEL: return Selection(s, wParam, lParam);
    case EM_SETSEL: {
        int start = int(LONG(wParam)), end = int(LONG(lParam));
        // A start of -1 drops the selection and leaves the caret where it is; any other negative
        // value means the end of the text, and values past the end are clamped.
        if (start == -1) {
            MoveSelection(edit, s, t.caret(), t.caret());
            return 0;
        }
        if (start < 0) start = t.length();
        if (end < 0) end = t.length();
        MoveSelection(edit, s, std::min(start, t.length()), std::min(end, t.length()));
        return 0;
    }
    // wParam nonzero makes the replacement undoable.
    case EM_REPLACESEL: Replace(edit, s, TextArgument(lParam), wParam != 0, false); return 0;
    case EM_GETLINECOUNT: return LRESULT(t.lines().size());
    case EM_LINEINDEX: {
        int line = int(LONG(wParam));
        // -1 asks for the caret's line; a line out of range gives -1.
        if (line == -1) line = t.LineOf(t.caret());
        return line >= 0 && line < int(t.lines().size()) ? t.lines()[size_t(line)].start : -1;
    }
    case EM_LINEFROMCHAR: {
        int at = int(LONG(wParam));
        return t.LineOf(at < 0 ? t.selectionStart() : std::min(at, t.length()));
    }
    case EM_LINELENGTH: {
        int at = int(LONG(wParam));
        // For -1, a selection gives 0, and otherwise the length of the caret's line comes back.
        if (at < 0) return t.hasSelection() ? 0 : t.lines()[size_t(t.LineOf(t.caret()))].length;
        if (at > t.length()) return 0;
        return t.lines()[size_t(t.LineOf(at))].length;
    }
    case EM_GETLINE: {
        int line = int(LONG(wParam));
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || line < 0 || line >= int(t.lines().size())) return 0;
        WORD size;
        // The first WORD of the caller's buffer holds its capacity in units; a line that fills it
        // exactly comes back with no terminator.
        std::memcpy(&size, buffer, sizeof size);
        const EditLine& l = t.lines()[size_t(line)];
        int count = std::min<int>(size, l.length);
        t.text().copy(buffer, size_t(count), size_t(l.start));
        if (count < size) buffer[count] = 0;
        return count;
    }
    case EM_GETFIRSTVISIBLELINE: return MultiLine(s) ? s.firstLine : 0;
    case EM_LINESCROLL:
        if (!MultiLine(s)) return FALSE;
        ScrollTo(edit, s, s.firstLine + int(LONG(lParam)));
        return TRUE;
    case EM_SCROLL: {
        // Only the line and page codes are taken; the result packs the lines moved into the low
        // word and TRUE into the high word.
        if (!MultiLine(s) || LOWORD(wParam) > SB_PAGEDOWN) return FALSE;
        int moved = ScrollCode(edit, s, LOWORD(wParam), 0);
        return LRESULT(MAKELPARAM(moved, TRUE));
    }
    case EM_SCROLLCARET:
        // The view is redrawn only when bringing the caret into view actually moved it.
        if (ShowCaretPosition(edit, s)) {
            InvalidateRect(edit, nullptr, TRUE);
            UpdateScrollBar(edit, s);
            PlaceCaret(edit, s);
        }
        return TRUE;
    case EM_GETMODIFY: return t.modified() ? TRUE : FALSE;
    case EM_SETMODIFY: t.SetModified(wParam != 0); return 0;
    case EM_CANUNDO: return t.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
        if (!t.CanUndo()) return FALSE;
        NotifyParent(edit, EN_UPDATE);
        // Undo drops the layout, so Refresh lays everything out again; EN_UPDATE comes before the
        // change and EN_CHANGE after it.
        t.Undo();
        Refresh(edit, s);
        InvalidateRect(edit, nullptr, TRUE);
        NotifyParent(edit, EN_CHANGE);
        return TRUE;
    }
    case EM_EMPTYUNDOBUFFER: t.EmptyUndo(); return 0;
    case EM_SETREADONLY:
        s.style = wParam ? (s.style | ES_READONLY) : (s.style & ~ES_READONLY);
        // The style is written back to the window because it is reread from there on every
        // message.
        SetWindowLongW(edit, GWL_STYLE, LONG(s.style));
        InvalidateRect(edit, nullptr, TRUE);
        return TRUE;
    case EM_LIMITTEXT: {
        int limit = int(LONG(wParam));
        // A limit of 0 or below means EDIT_LARGEST_LIMIT.
        t.SetLimit(limit <= 0 ? EDIT_LARGEST_LIMIT : limit);
        return 0;
    }
    case EM_GETLIMITTEXT: return t.limit();
    case EM_SETPASSWORDCHAR:
        s.passwordChar = char16_t(wParam);
        // A character of 0 turns ES_PASSWORD off; changing the masking makes Rewrap lay out the
        // whole text.
        s.style = wParam ? (s.style | ES_PASSWORD) : (s.style & ~ES_PASSWORD);
        SetWindowLongW(edit, GWL_STYLE, LONG(s.style));
        Refresh(edit, s);
        InvalidateRect(edit, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR: return (s.style & ES_PASSWORD) ? s.passwordChar : 0;
    case EM_POSFROMCHAR: {
        int at = int(LONG(wParam));
        // Out-of-range positions give -1; the coordinates are packed into 16-bit words.
        if (at < 0 || at > t.length()) return -1;
        POINT p = PointOf(edit, s, at);
        return LRESULT(MAKELPARAM(p.x, p.y));
    }
    case EM_CHARFROMPOS: {
        int at = PositionFromPoint(edit, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // The low word holds the position and the high word its line.
        return LRESULT(MAKELPARAM(at, t.LineOf(at)));
    }
    case EM_GETRECT:
        if (auto* rect = reinterpret_cast<RECT*>(lParam)) *rect = TextArea(edit);
        return 0;
    default: return DefWindowProcW(edit, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* state = StateOf<EditState>(edit);
    // Messages arriving before WM_CREATE, and after detaching, go straight to the default
    // procedure.
    if (!state && message != WM_CREATE) return DefWindowProcW(edit, message, wParam, lParam);
    // Refreshing the style here makes outside SetWindowLong changes take effect on the next
    // message.
    if (state) state->style = DWORD(GetWindowLongW(edit, GWL_STYLE));
    switch (message) {
    case WM_CREATE: {
        state = AttachState<EditState>(edit);
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        state->style = DWORD(create->style);
        // Single-line fields keep to one line of whatever came in.
        state->text.SetText(Filter(*state, create->lpszName ? create->lpszName : u""));
        // A full layout, with no repaint needed before the first WM_PAINT.
        LayOut(edit, *state);
        UpdateScrollBar(edit, *state);
        state->creating = false;
        return 0;
    }
    case WM_NCDESTROY: DetachState<EditState>(edit); return 0;
    case WM_PAINT: Paint(edit, *state); return 0;
    // Nonzero tells the system the background is handled, since Paint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_SETFONT:
        // WM_SETFONT gets its default handling first, before the re-layout below measures the
        // text.
        if (message == WM_SETFONT) DefWindowProcW(edit, message, wParam, lParam);
        LayOut(edit, *state);
        ShowCaretPosition(edit, *state);
        UpdateScrollBar(edit, *state);
        if (state->focused) {
            // The caret is recreated to match the new line height.
            CreateCaret(edit, nullptr, 1, state->lineHeight);
            PlaceCaret(edit, *state);
            ShowCaret(edit);
        }
        // For WM_SETFONT, the low word of lParam is the redraw flag.
        if (message == WM_SIZE || LOWORD(lParam)) InvalidateRect(edit, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        std::u16string text = Filter(*state, TextArgument(lParam));
        // Text past the limit is cut without EN_MAXTEXT; SetText also clears undo and the modified
        // flag.
        if (int(text.size()) > state->text.limit()) text.resize(size_t(state->text.limit()));
        state->text.SetText(text);
        state->firstLine = state->scrollX = 0;
        LayOut(edit, *state);
        UpdateScrollBar(edit, *state);
        InvalidateRect(edit, nullptr, TRUE);
        PlaceCaret(edit, *state);
        NotifyParent(edit, EN_UPDATE);
        NotifyParent(edit, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        // wParam is the buffer's capacity, with one unit kept for the terminator.
        size_t count = std::min(state->text.text().size(), size_t(wParam) - 1);
        // A surrogate pair is never cut in half.
        if (count && count < state->text.text().size() && state->text.text()[count - 1] >= 0xD800 &&
            state->text.text()[count - 1] <= 0xDBFF)
            --count;
        state->text.text().copy(buffer, count);
        buffer[count] = 0;
        return LRESULT(count);
    }
    case WM_GETTEXTLENGTH: return LRESULT(state->text.length());
    case WM_GETDLGCODE: {
        // Enter is claimed only by multi-line fields with ES_WANTRETURN.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (MultiLine(*state) && (state->style & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        state->focused = true;
        CreateCaret(edit, nullptr, 1, state->lineHeight);
        PlaceCaret(edit, *state);
        ShowCaret(edit);
        // Repainting shows the hidden selection again; on focus loss it is hidden unless
        // ES_NOHIDESEL is set.
        if (state->text.hasSelection()) InvalidateRect(edit, nullptr, TRUE);
        NotifyParent(edit, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        state->dragging = false;
        DestroyCaret();
        if (state->text.hasSelection()) InvalidateRect(edit, nullptr, TRUE);
        NotifyParent(edit, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(edit, nullptr, TRUE); return 0;
    case WM_KEYDOWN: KeyDown(edit, *state, UINT(wParam)); return 0;
    case WM_CHAR: Character(edit, *state, char16_t(wParam)); return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != edit) SetFocus(edit);
        // Shift extends from the existing anchor; the capture keeps mouse moves coming while
        // dragging outside the window.
        int at = PositionFromPoint(edit, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        bool extend = GetKeyState(VK_SHIFT) < 0;
        state->preferredX = -1;
        MoveSelection(edit, *state, extend ? state->text.anchor() : at, at);
        state->dragging = true;
        SetCapture(edit);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int start, end;
        // A double-click on a word selects the word, one on another character selects that
        // position, and one on a line break selects nothing.
        state->text.WordAt(PositionFromPoint(edit, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), start, end);
        MoveSelection(edit, *state, start, end);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state->dragging) {
            int at = PositionFromPoint(edit, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            MoveSelection(edit, *state, state->text.anchor(), at);
        }
        return 0;
    case WM_LBUTTONUP:
    // A lost capture ends the drag without releasing it again.
    case WM_CAPTURECHANGED:
        if (state->dragging) {
            state->dragging = false;
            if (message == WM_LBUTTONUP) ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL: {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(edit, SB_VERT, &info);
        // Thumb tracking reads the full 32-bit track position; the other codes carry a 16-bit
        // position in the high word.
        int track = LOWORD(wParam) == SB_THUMBTRACK ? info.nTrackPos : int(HIWORD(wParam));
        ScrollCode(edit, *state, LOWORD(wParam), track);
        return 0;
    }
    case WM_COPY: Copy(edit, *state); return 0;
    case WM_CUT: Cut(edit, *state); return 0;
    case WM_PASTE: Paste(edit, *state); return 0;
    case WM_CLEAR: Clear(edit, *state); return 0;
    default: return EditMessage(edit, *state, message, wParam, lParam);
    }
}

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive for word selection.
void RegisterEdit() { RegisterControlClass(WC_EDITW, EditProcedure, CS_DBLCLKS); }

}  // namespace platform::ui
