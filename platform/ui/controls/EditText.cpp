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
    Touched(start, end);
    m_text.replace(size_t(start), size_t(end - start), text);
    m_anchor = m_caret = start + int(text.size());
    m_modified = true;
    return true;
}

void EditText::SetText(std::u16string text) {
    m_text = std::move(text);
    m_anchor = m_caret = 0;
    m_canUndo = false;
    m_typing = false;
    m_modified = false;
    m_laidOut = false;
}

void EditText::Touched(int start, int end) {
    m_keptHead = std::min(m_keptHead, start);
    m_keptTail = std::min(m_keptTail, length() - end);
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
    m_laidOut = false;
    return true;
}

// One line from the line start `at` of the paragraph [.., end), whose
// next paragraph starts at `after`. Measures from the line's start only as
// far as the width reaches, so a line costs its own length, not its
// paragraph's; `extents` gets the line's units' extents.
EditLine EditText::WrapLine(int at, int end, int after, std::vector<int>& extents) const {
    int count = end - at;
    auto measure = [&](int units) {
        units = std::min(units, count);
        // A surrogate pair is measured whole.
        if (units > 0 && units < count && High(m_text[size_t(at + units) - 1])) ++units;
        std::u16string shown = m_password ? std::u16string(size_t(units), m_passwordChar) : m_text.substr(size_t(at), size_t(units));
        extents.clear();
        if (units > 0) (*m_measure)(shown.c_str(), units, extents);
        extents.resize(size_t(units), extents.empty() ? 0 : extents.back());
    };
    if (count == 0) {
        extents.clear();
        return EditLine{at, 0, after, 0};
    }
    bool wrapping = m_wrapWidth > 0 && m_multiLine;
    if (!wrapping) {
        measure(count);
        return EditLine{at, count, after, extents.back()};
    }
    // Enough units to pass the width, or the rest of the paragraph.
    int measured = std::min(count, 48);
    measure(measured);
    while (int(extents.size()) < count && extents.back() <= m_wrapWidth) {
        measure(int(extents.size()) * 2);
    }
    measured = int(extents.size());
    int to = count;
    if (extents.back() > m_wrapWidth) {
        // The last unit that fits, then back to just after a space.
        int fits = 0;
        while (fits < measured && extents[size_t(fits)] <= m_wrapWidth) ++fits;
        if (fits == 0) fits = 1;
        if (fits < count && Low(m_text[size_t(at + fits)])) ++fits;
        int space = fits;
        while (space > 0 && m_text[size_t(at + space) - 1] != u' ') --space;
        to = space > 0 ? space : fits;
        // Spaces hang at the line's end.
        while (to < count && m_text[size_t(at + to)] == u' ') ++to;
    }
    if (to > measured) measure(to);
    extents.resize(size_t(to));
    return EditLine{at, to, to < count ? at + to : after, extents.back()};
}

void EditText::WrapFrom(int at, const std::function<bool(int)>& meets) {
    int n = length();
    std::vector<int> extents;
    while (true) {
        // One paragraph: up to the next line break (or the end).
        int end = at;
        if (m_multiLine)
            while (end < n && !Break(m_text[size_t(end)])) ++end;
        else
            end = n;
        int after = end;
        if (after < n) after += (m_text[size_t(after)] == u'\r' && after + 1 < n && m_text[size_t(after) + 1] == u'\n') ? 2 : 1;
        int from = at;
        while (true) {
            EditLine line = WrapLine(from, end, after, extents);
            m_lines.push_back(line);
            m_lineExtents.push_back(extents);
            if (line.start + line.length >= end) break;
            from = line.next;
            if (meets(from)) return;
        }
        // A text ending in a line break ends with an empty line, made by
        // one more round at the end.
        if (end >= n) return;
        at = after;
        if (meets(at)) return;
    }
}

EditLineRange EditText::LayOut(const Measure& measure, int wrapWidth, bool multiLine, bool password, char16_t passwordChar) {
    m_measure = &measure;
    m_wrapWidth = wrapWidth;
    m_multiLine = multiLine;
    m_password = password;
    m_passwordChar = passwordChar ? passwordChar : u'*';
    m_lines.clear();
    m_lineExtents.clear();
    WrapFrom(0, [](int) { return false; });
    m_measure = nullptr;
    m_laidOut = true;
    m_laidOutLength = m_keptHead = m_keptTail = length();
    return EditLineRange{0, int(m_lines.size()) - 1, true};
}

EditLineRange EditText::Rewrap(const Measure& measure, int wrapWidth, bool multiLine, bool password, char16_t passwordChar) {
    if (!m_laidOut || wrapWidth != m_wrapWidth || multiLine != m_multiLine || password != m_password ||
        (passwordChar ? passwordChar : u'*') != m_passwordChar)
        return LayOut(measure, wrapWidth, multiLine, password, passwordChar);
    int n = length(), head = m_keptHead, delta = n - m_laidOutLength;
    int tailStart = n - m_keptTail;  // unchanged from here on
    if (head >= n && m_keptTail >= n && delta == 0) return EditLineRange{};
    std::vector<EditLine> old = std::move(m_lines);
    std::vector<std::vector<int>> oldExtents = std::move(m_lineExtents);
    // Where a line starts was decided on the line before it, looking a
    // unit or two past that start (a CR LF pair, a hanging space): re-wrap
    // from a line that ends before the change by that much.
    auto lineIn = [&](int at) {
        auto found = std::upper_bound(old.begin(), old.end(), at, [](int value, const EditLine& line) { return value < line.start; });
        return std::max(0, int(found - old.begin()) - 1);
    };
    int restart = std::max(0, lineIn(std::max(0, head - 2)) - 1);
    m_lines.assign(old.begin(), old.begin() + restart);
    m_lineExtents.clear();
    m_lineExtents.reserve(old.size() + 4);
    for (int i = 0; i < restart; ++i) m_lineExtents.push_back(std::move(oldExtents[size_t(i)]));
    m_measure = &measure;
    int metAt = -1;  // first old line taken over unchanged
    // Past the change, a line starting where an old line started (moved by
    // the change's length) lays out as that line did, and so does the
    // rest: take the old lines over from there.
    WrapFrom(old[size_t(restart)].start, [&](int at) {
        if (at < tailStart) return false;
        int index = lineIn(at - delta);
        if (old[size_t(index)].start != at - delta) return false;
        metAt = index;
        return true;
    });
    m_measure = nullptr;
    int rewrapped = int(m_lines.size());
    if (metAt >= 0) {
        for (size_t i = size_t(metAt); i < old.size(); ++i) {
            EditLine line = old[i];
            line.start += delta;
            line.next += delta;
            m_lines.push_back(line);
            m_lineExtents.push_back(std::move(oldExtents[i]));
        }
    }
    m_laidOutLength = m_keptHead = m_keptTail = n;
    // Re-wrapped lines wholly before the change that came out as they were
    // need no repaint.
    int first = restart;
    while (first < rewrapped && first < int(old.size()) && m_lines[size_t(first)] == old[size_t(first)] &&
           m_lines[size_t(first)].start + m_lines[size_t(first)].length <= head)
        ++first;
    return EditLineRange{first, rewrapped - 1, m_lines.size() != old.size()};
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
    static const std::vector<int> none;
    return line >= 0 && line < int(m_lineExtents.size()) ? m_lineExtents[size_t(line)] : none;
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
