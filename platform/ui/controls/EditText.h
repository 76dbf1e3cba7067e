// Inside the platform layer: the text of an edit control — its units,
// selection, limit, undo and its layout into lines — apart from the
// window that shows it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

struct EditLine {
    int start = 0;   // first unit
    int length = 0;  // units shown (the break is not part of it)
    int next = 0;    // first unit of the next line
    int width = 0;   // pixels
    bool operator==(const EditLine&) const = default;
};

// Lines a layout changed: `first`..`last` differ from before (none when
// last < first); with `moved` the lines below them moved up or down too.
struct EditLineRange {
    int first = 0;
    int last = -1;
    bool moved = false;
};

class EditText {
public:
    // How wide the first `count` units of `text` are, after each unit.
    using Measure = std::function<void(const char16_t* text, int count, std::vector<int>& extents)>;

    const std::u16string& text() const { return m_text; }
    int length() const { return int(m_text.size()); }

    // Selection: the anchor stays, the caret moves.
    int anchor() const { return m_anchor; }
    int caret() const { return m_caret; }
    int selectionStart() const { return std::min(m_anchor, m_caret); }
    int selectionEnd() const { return std::max(m_anchor, m_caret); }
    bool hasSelection() const { return m_anchor != m_caret; }
    void Select(int anchor, int caret);
    // Never inside a CR LF pair or a surrogate pair.
    int Snap(int at, bool forward) const;
    int NextPosition(int at) const;
    int PreviousPosition(int at) const;
    int NextWord(int at) const;
    int PreviousWord(int at) const;
    void WordAt(int at, int& start, int& end) const;

    int limit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit; }

    // Replaces the selection with `text` (cut to the limit, never inside a
    // surrogate pair); true in `truncated` when the limit cut it. Returns
    // whether the text changed. `undoable` keeps what was there for Undo;
    // `merge` joins this with the previous undoable typing.
    bool ReplaceSelection(std::u16string text, bool undoable, bool merge, bool& truncated);
    void SetText(std::u16string text);
    bool CanUndo() const { return m_canUndo; }
    bool Undo();
    void EmptyUndo() { m_canUndo = false; m_typing = false; }
    void EndTyping() { m_typing = false; }

    bool modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Layout: with `wrapWidth` > 0 lines wrap at word boundaries to that
    // width; line breaks (CR LF, LF or CR) always break when `multiLine`.
    // `measure` is used only during the call: each line's extents are kept.
    EditLineRange LayOut(const Measure& measure, int wrapWidth, bool multiLine, bool password, char16_t passwordChar);
    // The same after edits, re-wrapping only from the line before the
    // first change until the lines meet the old ones again; the lines
    // before and after keep their starts (moved by the change's length)
    // and their measurements. A whole layout when anything else changed.
    EditLineRange Rewrap(const Measure& measure, int wrapWidth, bool multiLine, bool password, char16_t passwordChar);
    const std::vector<EditLine>& lines() const { return m_lines; }
    int LineOf(int at) const;
    // The shown units of a line (the password character for each unit
    // when hidden).
    std::u16string Shown(const EditLine& line) const;
    // Extents of the line's units, for caret positions and hits.
    const std::vector<int>& ExtentsOf(int line) const;
    int XOf(int at) const;  // pixels from the line's start
    int PositionAt(int line, int x) const;

private:
    std::u16string m_text;
    int m_anchor = 0;
    int m_caret = 0;
    int m_limit = 30000;
    bool m_modified = false;
    bool m_canUndo = false;
    bool m_typing = false;
    std::u16string m_undoText;
    int m_undoAnchor = 0, m_undoCaret = 0;
    // Units [0, m_keptHead) and the last m_keptTail units are as they
    // were at the last layout, when the text was m_laidOutLength long.
    void Touched(int start, int end);
    EditLine WrapLine(int at, int end, int after, std::vector<int>& extents) const;
    // Lays out lines from the line start `at` to the end, or until
    // `meets` takes over the rest at a line start.
    void WrapFrom(int at, const std::function<bool(int)>& meets);

    std::vector<EditLine> m_lines{EditLine{}};
    std::vector<std::vector<int>> m_lineExtents{std::vector<int>{}};
    bool m_password = false;
    char16_t m_passwordChar = u'*';
    int m_wrapWidth = 0;
    bool m_multiLine = false;
    bool m_laidOut = false;  // the lines belong to the text as it was
    int m_laidOutLength = 0;
    int m_keptHead = 0;
    int m_keptTail = 0;
    const Measure* m_measure = nullptr;  // only during a layout
};

}  // namespace platform::ui
