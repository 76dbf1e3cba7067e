// The text of an edit control and its layout.
#include "platform/ui/controls/EditText.h"

#include <algorithm>

#include "platform/ui/StandardControls.h"

namespace platform::ui {
namespace {

bool High(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool Break(char16_t c) { return c == u'\r' || c == u'\n'; }
bool WordUnit(char16_t c) { return IsCharAlphaNumericW(c) || c == u'_' || High(c) || Low(c); }

}  // namespace

int EditText::Snap(int at, bool forward) const {
    at = std::clamp(at, 0, length());
    if (at > 0 && at < length()) {
        bool inside = (m_text[size_t(at) - 1] == u'\r' && m_text[size_t(at)] == u'\n') ||
                      (High(m_text[size_t(at) - 1]) && Low(m_text[size_t(at)]));
        if (inside) at += forward ? 1 : -1;
    }
    return at;
}

int EditText::NextPosition(int at) const { return at >= length() ? length() : Snap(at + 1, true); }
int EditText::PreviousPosition(int at) const { return at <= 0 ? 0 : Snap(at - 1, false); }

int EditText::NextWord(int at) const {
    int n = length();
    while (at < n && WordUnit(m_text[size_t(at)])) ++at;
    while (at < n && !WordUnit(m_text[size_t(at)])) ++at;
    return Snap(at, true);
}

int EditText::PreviousWord(int at) const {
    while (at > 0 && !WordUnit(m_text[size_t(at) - 1])) --at;
    while (at > 0 && WordUnit(m_text[size_t(at) - 1])) --at;
    return Snap(at, false);
}

void EditText::WordAt(int at, int& start, int& end) const {
    at = std::clamp(at, 0, length());
    start = end = at;
    if (at < length() && WordUnit(m_text[size_t(at)])) {
        while (start > 0 && WordUnit(m_text[size_t(start) - 1])) --start;
        while (end < length() && WordUnit(m_text[size_t(end)])) ++end;
    } else if (at < length() && !Break(m_text[size_t(at)])) {
        end = NextPosition(at);
    }
}

void EditText::Select(int anchor, int caret) {
    m_anchor = Snap(anchor, false);
    m_caret = Snap(caret, caret >= anchor);
}

bool EditText::ReplaceSelection(std::u16string text, bool undoable, bool merge, bool& truncated) {
    truncated = false;
    int start = selectionStart(), end = selectionEnd();
    long room = long(m_limit) - (length() - (end - start));
    if (room < 0) room = 0;
    if (long(text.size()) > room) {
        size_t keep = size_t(room);
        if (keep > 0 && High(text[keep - 1])) --keep;
        if (keep > 0 && text[keep - 1] == u'\r' && keep < text.size() && text[keep] == u'\n') --keep;
        text.resize(keep);
        truncated = true;
    }
    if (text.empty() && start == end) return false;
    if (undoable && !(merge && m_typing && m_canUndo)) {
        m_undoText = m_text;
        m_undoAnchor = m_anchor;
        m_undoCaret = m_caret;
        m_canUndo = true;
    }
    m_typing = merge;
    m_text.replace(size_t(start), size_t(end - start), text);
    m_anchor = m_caret = start + int(text.size());
    m_modified = true;
    m_extentsLine = -1;
    return true;
}

void EditText::SetText(std::u16string text) {
    m_text = std::move(text);
    m_anchor = m_caret = 0;
    m_canUndo = false;
    m_typing = false;
    m_modified = false;
    m_extentsLine = -1;
}

bool EditText::Undo() {
    if (!m_canUndo) return false;
    // Undo of an undo brings the change back, as the device does.
    std::swap(m_text, m_undoText);
    std::swap(m_anchor, m_undoAnchor);
    std::swap(m_caret, m_undoCaret);
    m_anchor = std::min(m_anchor, length());
    m_caret = std::min(m_caret, length());
    m_typing = false;
    m_modified = true;
    m_extentsLine = -1;
    return true;
}

void EditText::LayOut(const Measure& measure, int wrapWidth, bool multiLine, bool password, char16_t passwordChar) {
    m_measure = measure;
    m_password = password;
    m_passwordChar = passwordChar ? passwordChar : u'*';
    m_extentsLine = -1;
    m_lines.clear();
    std::vector<int> extents;
    int n = length(), at = 0;
    while (true) {
        // One paragraph: up to the next line break (or the end).
        int end = at;
        if (multiLine)
            while (end < n && !Break(m_text[size_t(end)])) ++end;
        else
            end = n;
        int after = end;
        if (after < n) after += (m_text[size_t(after)] == u'\r' && after + 1 < n && m_text[size_t(after) + 1] == u'\n') ? 2 : 1;
        int count = end - at;
        std::u16string shown = password ? std::u16string(size_t(count), m_passwordChar) : m_text.substr(size_t(at), size_t(count));
        extents.clear();
        if (count) measure(shown.c_str(), count, extents);
        int from = 0;
        do {
            int base = from ? extents[size_t(from) - 1] : 0;
            int to = count;
            if (wrapWidth > 0 && multiLine && count && extents[size_t(count) - 1] - base > wrapWidth) {
                // The last unit that fits, then back to just after a space.
                int fits = from;
                while (fits < count && extents[size_t(fits)] - base <= wrapWidth) ++fits;
                if (fits == from) fits = from + 1;
                if (fits < count && Low(m_text[size_t(at + fits)])) ++fits;
                int space = fits;
                while (space > from && m_text[size_t(at + space) - 1] != u' ') --space;
                to = space > from ? space : fits;
                // Spaces hang at the line's end.
                while (to < count && m_text[size_t(at + to)] == u' ') ++to;
            }
            int width = to ? extents[size_t(to) - 1] - base : 0;
            m_lines.push_back(EditLine{at + from, to - from, to < count ? at + to : after, width});
            from = to;
        } while (from < count);
        // A text ending in a line break ends with an empty line, made by
        // one more round at the end.
        if (end >= n) break;
        at = after;
    }
}

int EditText::LineOf(int at) const {
    // The last line starting at or before `at`; a position at a wrapped
    // line's end belongs to the next line.
    auto found = std::upper_bound(m_lines.begin(), m_lines.end(), at,
                                  [](int value, const EditLine& line) { return value < line.start; });
    int index = int(found - m_lines.begin()) - 1;
    return std::max(0, index);
}

std::u16string EditText::Shown(const EditLine& line) const {
    if (m_password) return std::u16string(size_t(line.length), m_passwordChar);
    return m_text.substr(size_t(line.start), size_t(line.length));
}

const std::vector<int>& EditText::ExtentsOf(int line) const {
    if (m_extentsLine != line) {
        m_extents.clear();
        if (line >= 0 && line < int(m_lines.size()) && m_lines[size_t(line)].length && m_measure) {
            std::u16string shown = Shown(m_lines[size_t(line)]);
            m_measure(shown.c_str(), int(shown.size()), m_extents);
        }
        m_extentsLine = line;
    }
    return m_extents;
}

int EditText::XOf(int at) const {
    int line = LineOf(at);
    int offset = std::min(at - m_lines[size_t(line)].start, m_lines[size_t(line)].length);
    if (offset <= 0) return 0;
    const std::vector<int>& extents = ExtentsOf(line);
    return offset <= int(extents.size()) ? extents[size_t(offset) - 1] : 0;
}

int EditText::PositionAt(int line, int x) const {
    line = std::clamp(line, 0, int(m_lines.size()) - 1);
    const EditLine& l = m_lines[size_t(line)];
    const std::vector<int>& extents = ExtentsOf(line);
    int offset = 0;
    while (offset < l.length && offset < int(extents.size())) {
        int left = offset ? extents[size_t(offset) - 1] : 0;
        if (x < (left + extents[size_t(offset)] + 1) / 2) break;
        ++offset;
    }
    return Snap(l.start + offset, true);
}

}  // namespace platform::ui
