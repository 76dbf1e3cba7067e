// EDIT and the rich-ink stand-in driven by keys, typing and the stylus:
// notification sequences, selection, the clipboard round trip, limits,
// multi-line layout and scrolling, and bad input.
#include <functional>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "UiFixture.h"
#include "platform/ui/Device.h"

namespace {

// The y position given to Make for every parent window.
constexpr int kTop = 26;

// Allocates room for the terminator, then trims to the count GetWindowTextW reports copying, which
// drops the terminator.
std::u16string TextOf(HWND edit) {
    int length = GetWindowTextLengthW(edit);
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(edit, text.data(), length + 1)));
    return text;
}

// EM_GETSEL writes the start and the end through the pointers passed in wParam and lParam.
std::pair<int, int> SelectionOf(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {int(start), int(end)};
}

// Presses the key with the held keys down, then releases them in the order they went down.
void Chord(std::initializer_list<UINT> held, UINT key) {
    for (UINT k : held) DeviceKeyDown(k);
    DeviceKey(key);
    for (UINT k : held) DeviceKeyUp(k);
}

// The clipboard takes over the block. It comes from LocalAlloc because SetClipboardData refuses
// memory that is not a local block, as the clipboard test shows. The copy includes the terminator.
void SetClipboardText(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HANDLE block = LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    CloseClipboard();
}

std::u16string ClipboardText() {
    // "<closed>" tells a failure to open apart from an empty clipboard.
    if (!OpenClipboard(nullptr)) return u"<closed>";
    std::u16string text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) text = static_cast<const char16_t*>(LocalLock(block));
    CloseClipboard();
    return text;
}

class EditTest : public UiTest {
protected:
    HWND MakeEdit(DWORD style, const char16_t* text = u"", int width = 120, int height = 20) {
        // Each call makes a fresh parent, so m_parent always names the latest one. The edit gets
        // control ID 9.
        m_parent = Make(WS_VISIBLE, 0, kTop, 240, 260);
        HWND edit = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width, height,
                                    m_parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
        // Creation-time messages are handled first and then cleared, so Codes starts empty for the
        // script.
        DeviceRunUntilIdle();
        ClearMessages();
        return edit;
    }
    // The notification codes of the WM_COMMAND messages the parent recorded, in order.
    std::vector<WORD> Codes() {
        std::vector<WORD> out;
        for (const Command& c : Commands(m_parent)) out.push_back(c.code);
        return out;
    }
    HWND m_parent = nullptr;
};

// A scripted run: the edit style, its starting text, the actions, the exact notification sequence
// expected, and the resulting text.
struct EditCase {
    const char* name;
    DWORD style;
    const char16_t* initial;
    std::function<void(HWND)> script;
    std::vector<WORD> notifications;
    const char16_t* textAfter;
};

}  // namespace

TEST_F(EditTest, ScriptedRunsSendTheirNotificationsInOrder) {
    auto focus = [](HWND e) { SetFocus(e); };
    // Each character that changes the text adds one EN_UPDATE, EN_CHANGE pair, and a rejected
    // character adds none. ES_NUMBER keeps only the 1 of "a1-". A limit of 2 keeps "ab" and
    // answers the third letter with EN_MAXTEXT. Multi-line Enter inserts CR LF as one change. One
    // EM_UNDO takes back both typed letters with a single pair. Scripts that never focus the edit
    // see no EN_SETFOCUS.
    const std::vector<EditCase> cases = {
        {"focus by tap", ES_AUTOHSCROLL, u"", [](HWND e) { RECT r; GetWindowRect(e, &r); DeviceTap(r.left + 5, r.top + 5); },
         {EN_SETFOCUS}, u""},
        {"typing", ES_AUTOHSCROLL, u"",
         [&](HWND e) { focus(e); DeviceType(u"ab"); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u"ab"},
        {"backspace at the start changes nothing", ES_AUTOHSCROLL, u"x",
         [&](HWND e) { focus(e); SendMessageW(e, EM_SETSEL, 0, 0); DeviceKey(VK_BACK); DeviceType(u"\b"); },
         {EN_SETFOCUS}, u"x"},
        {"backspace and delete", ES_AUTOHSCROLL, u"abc",
         [&](HWND e) { focus(e); SendMessageW(e, EM_SETSEL, 1, 1); DeviceType(u"\b"); DeviceKey(VK_DELETE); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u"c"},
        {"numbers only", ES_NUMBER, u"", [&](HWND e) { focus(e); DeviceType(u"a1-"); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE}, u"1"},
        {"limit reached", ES_AUTOHSCROLL, u"",
         [&](HWND e) { SendMessageW(e, EM_LIMITTEXT, 2, 0); focus(e); DeviceType(u"abc"); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}, u"ab"},
        {"read-only ignores typing", ES_READONLY, u"keep", [&](HWND e) { focus(e); DeviceType(u"zz"); DeviceKey(VK_DELETE); },
         {EN_SETFOCUS}, u"keep"},
        {"set text", 0, u"", [](HWND e) { SetWindowTextW(e, u"new"); }, {EN_UPDATE, EN_CHANGE}, u"new"},
        {"replace selection", 0, u"hello", [](HWND e) { SendMessageW(e, EM_SETSEL, 0, 4); SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"j")); },
         {EN_UPDATE, EN_CHANGE}, u"jo"},
        {"single line drops the line break", ES_AUTOHSCROLL, u"", [&](HWND e) { focus(e); DeviceType(u"a\rb"); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u"ab"},
        {"multi-line Enter makes CR LF", ES_MULTILINE, u"", [&](HWND e) { focus(e); DeviceType(u"a\rb"); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u"a\r\nb"},
        {"upper case", ES_UPPERCASE, u"", [&](HWND e) { focus(e); DeviceType(u"яa"); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u"ЯA"},
        {"focus leaves", 0, u"", [&](HWND e) { focus(e); SetFocus(nullptr); }, {EN_SETFOCUS, EN_KILLFOCUS}, u""},
        {"undo and redo", 0, u"", [&](HWND e) { focus(e); DeviceType(u"ab"); DeviceRunUntilIdle(); SendMessageW(e, EM_UNDO, 0, 0); },
         {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = MakeEdit(c.style, c.initial);
        ASSERT_NE(edit, nullptr);
        // The script may only queue device input, so the device runs until idle before the codes
        // are read.
        c.script(edit);
        DeviceRunUntilIdle();
        EXPECT_EQ(Codes(), c.notifications);
        EXPECT_EQ(TextOf(edit), c.textAfter);
        // Destroying the parent also destroys the edit, so each case starts with a new window.
        DestroyWindow(m_parent);
    }
}

TEST_F(EditTest, ShiftArrowsAndDraggingSelect) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL, u"hello world", 200);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 11, 11);
    // Five Shift+Left presses from 11 extend the selection back over "world" to 6.
    for (int i = 0; i < 5; ++i) Chord({VK_SHIFT}, VK_LEFT);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(6, 11));
    DeviceKey(VK_LEFT);  // an arrow without Shift collapses to the selection's side
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(6, 6));
    // Ctrl+Left from 6, the start of "world", jumps to the start of the word before it, 0.
    Chord({VK_CONTROL}, VK_LEFT);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 0));
    // Ctrl+Shift+Right from 0 stops at 6, the start of the next word, so the selection includes
    // the space.
    Chord({VK_CONTROL, VK_SHIFT}, VK_RIGHT);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 6));
    Chord({VK_SHIFT}, VK_END);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 11));
    // Drag from the start to past the end with the stylus.
    RECT r;
    GetWindowRect(edit, &r);
    DeviceStylusDown(r.left + 2, r.top + 5);
    DeviceStylusMove(r.left + 20, r.top + 5);
    // Moving past the right edge clamps the selection end to the text length, 11. Releasing the
    // stylus ends the capture.
    DeviceStylusMove(r.right + 30, r.top + 5);
    DeviceStylusUp(r.right + 30, r.top + 5);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 11));
    EXPECT_EQ(GetCapture(), nullptr);
    // Ctrl+A, and EM_SETSEL's special values.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    Chord({VK_CONTROL}, 'A');
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 11));
    // An end of -1 means the end of the text. Positions past the text clamp to its length, 11.
    // With null pointers, EM_GETSEL packs both ends into its return value.
    SendMessageW(edit, EM_SETSEL, 2, -1);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(2, 11));
    SendMessageW(edit, EM_SETSEL, 500, 900);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(11, 11));
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELPARAM(11, 11));
}

TEST_F(EditTest, CutCopyPasteAndUndoGoThroughTheClipboard) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL, u"Привет мир", 200);
    SetFocus(edit);
    // Units 0 to 6 are "Привет", one unit per Cyrillic letter.
    SendMessageW(edit, EM_SETSEL, 0, 6);
    Chord({VK_CONTROL}, 'C');
    DeviceRunUntilIdle();
    EXPECT_EQ(ClipboardText(), u"Привет");
    EXPECT_EQ(GetClipboardOwner(), edit);
    // -1 + 11 is 10, the end of the 10-unit text, so the selection is empty there and the paste
    // appends.
    SendMessageW(edit, EM_SETSEL, -1 + 11, 10);
    Chord({VK_CONTROL}, 'V');
    DeviceRunUntilIdle();
    EXPECT_EQ(TextOf(edit), u"Привет мирПривет");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    // Units 7 to 10 are "мир". Cutting them leaves the two words separated by a space.
    SendMessageW(edit, EM_SETSEL, 7, 10);
    Chord({VK_CONTROL}, 'X');
    DeviceRunUntilIdle();
    EXPECT_EQ(TextOf(edit), u"Привет Привет");
    EXPECT_EQ(ClipboardText(), u"мир");
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    Chord({VK_CONTROL}, 'Z');
    DeviceRunUntilIdle();
    EXPECT_EQ(TextOf(edit), u"Привет мирПривет");
    // The messages do the same; a Ctrl word jump treats Cyrillic as letters.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    // From 0, Ctrl+Right stops at 7, past "Привет" and its space.
    Chord({VK_CONTROL}, VK_RIGHT);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit), std::make_pair(7, 7));
    SendMessageW(edit, EM_SETSEL, 0, 3);
    SendMessageW(edit, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), u"При");
    // WM_CUT removed "При", so two pastes leave one extra copy at the start.
    SendMessageW(edit, WM_PASTE, 0, 0);
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), u"ПриПривет мирПривет");
    SendMessageW(edit, EM_SETSEL, 0, 3);
    // WM_CLEAR deletes the selection without touching the clipboard, which still holds "При"
    // below.
    SendMessageW(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(edit), u"Привет мирПривет");
    // A password field never hands its text to the clipboard.
    HWND secret = CreateWindowExW(0, u"Edit", u"hunter2", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 10, 40, 100, 20, m_parent,
                                  nullptr, nullptr, nullptr);
    SendMessageW(secret, EM_SETSEL, 0, -1);
    SendMessageW(secret, WM_COPY, 0, 0);
    // The clipboard still holds the earlier cut; the password field's copy put nothing there.
    EXPECT_EQ(ClipboardText(), u"При");
    EXPECT_EQ(TextOf(secret), u"hunter2");
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
}

TEST_F(EditTest, AMegabytePasteKeepsTheLimitAndReportsIt) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), EDIT_DEFAULT_LIMIT);
    // 1 << 20 is 1,048,576 units, far more than the limit set below.
    std::u16string huge(1 << 20, u'x');
    huge[99] = 0xD83D;  // a surrogate pair across the limit is not split
    huge[100] = 0xDE00;
    SetClipboardText(huge);
    SendMessageW(edit, EM_LIMITTEXT, 100, 0);
    SetFocus(edit);
    ClearMessages();
    SendMessageW(edit, WM_PASTE, 0, 0);
    // The pair fills units 99 and 100, and only 100 units are allowed, so keeping it whole leaves
    // room for just 99. EM_MAXTEXT comes before the update and change for what did fit.
    EXPECT_EQ(GetWindowTextLengthW(edit), 99);
    EXPECT_EQ(Codes(), (std::vector<WORD>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
    ClearMessages();
    SendMessageW(edit, WM_PASTE, 0, 0);  // the one unit left
    // The caret is at 99, and the clipboard text starts with x, so one x fills the last unit.
    EXPECT_EQ(GetWindowTextLengthW(edit), 100);
    EXPECT_EQ(Codes(), (std::vector<WORD>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
    ClearMessages();
    SendMessageW(edit, WM_PASTE, 0, 0);  // full: nothing changes
    EXPECT_EQ(GetWindowTextLengthW(edit), 100);
    EXPECT_EQ(Codes(), (std::vector<WORD>{EN_MAXTEXT}));
    // The default limit holds too, and a short WM_GETTEXT buffer is cut
    // and terminated.
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    // A limit of 0 selects the largest limit.
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), EDIT_LARGEST_LIMIT);
    HWND plain = CreateWindowExW(0, u"Edit", u"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 50, 20, m_parent, nullptr, nullptr, nullptr);
    SendMessageW(plain, WM_PASTE, 0, 0);
    // This edit keeps the default limit, so pasting the megabyte stops at EDIT_DEFAULT_LIMIT
    // units.
    EXPECT_EQ(GetWindowTextLengthW(plain), EDIT_DEFAULT_LIMIT);
    WCHAR small[4] = {u'?', u'?', u'?', u'?'};
    // A 3-unit buffer receives 2 characters and a terminator, and the call returns 2. A size of 0
    // or a null buffer returns 0.
    EXPECT_EQ(SendMessageW(plain, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(small)), 2);
    EXPECT_EQ(std::u16string(small), u"xx");
    EXPECT_EQ(SendMessageW(plain, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageW(plain, WM_GETTEXT, 10, 0), 0);
}

TEST_F(EditTest, MultiLineWrapsCountsLinesAndScrolls) {
    HWND edit = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, u"", 100, 60);
    std::u16string text;
    for (int i = 0; i < 20; ++i) text += u"line number " + std::u16string(1, char16_t(u'a' + i)) + u"\r\n";
    text += u"one two three four five six seven eight nine ten";
    SetWindowTextW(edit, text.c_str());
    int lines = int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 22);  // the long last paragraph wraps
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 15);
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 15, 0), 13);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 16, 0), 1);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 5000, 0), -1);
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 5000, 0), 0);
    // EM_GETLINE takes its size from the buffer's first unit and writes no
    // terminator when full.
    WCHAR buffer[8] = {};
    buffer[0] = 4;
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_EQ(std::u16string(buffer, 4), u"line");
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 9999, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 0, 0), 0);
    // Every wrapped line fits the width.
    for (int line = 21; line < lines; ++line) {
        int start = int(SendMessageW(edit, EM_LINEINDEX, line, 0));
        LRESULT first = SendMessageW(edit, EM_POSFROMCHAR, start, 0);
        LRESULT last = SendMessageW(edit, EM_POSFROMCHAR, start + int(SendMessageW(edit, EM_LINELENGTH, start, 0)), 0);
        EXPECT_LE(GET_X_LPARAM(last) - GET_X_LPARAM(first), 100);
    }
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(edit, SB_VERT, &info);
    // The range counts lines from 0, so nMax is lines − 1, and nPage is the number of visible
    // lines.
    EXPECT_EQ(info.nMax, lines - 1);
    EXPECT_GT(info.nPage, 1u);
    SendMessageW(edit, WM_VSCROLL, SB_PAGEDOWN, 0);
    int page = int(info.nPage);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), page);
    // EM_SCROLL returns the lines moved (−1) in the low word and TRUE in the high word.
    EXPECT_EQ(SendMessageW(edit, EM_SCROLL, SB_LINEUP, 0), MAKELPARAM(-1, TRUE));
    SendMessageW(edit, EM_LINESCROLL, 0, 1000);
    // Scrolling 1000 lines stops when the last line sits at the bottom, so the first visible line
    // is lines − page.
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lines - page);
    SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    // Moving the caret to the end brings it into view; Up keeps the column.
    SetFocus(edit);
    Chord({VK_CONTROL}, VK_END);
    DeviceRunUntilIdle();
    // Ctrl+End scrolls just far enough to show the last line, the same stop as the long scroll.
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lines - page);
    SendMessageW(edit, EM_SETSEL, 17, 17);  // line 1, column 2
    DeviceKey(VK_DOWN);
    DeviceRunUntilIdle();
    EXPECT_EQ(SelectionOf(edit).first, 32);  // line 2, column 2
    POINT caret{};
    EXPECT_TRUE(GetCaretPos(&caret));
    LRESULT expected = SendMessageW(edit, EM_POSFROMCHAR, 32, 0);
    // The caret is placed where EM_POSFROMCHAR puts its character.
    EXPECT_EQ(caret.x, GET_X_LPARAM(expected));
    EXPECT_EQ(caret.y, GET_Y_LPARAM(expected));
}

namespace {

// A multi-line edit's lines as EM_LINEINDEX, EM_LINELENGTH and (right
// aligned, so the width shows) EM_POSFROMCHAR see them.
struct LineShape {
    // start comes from EM_LINEINDEX, length from EM_LINELENGTH at that start, and x is the left
    // edge of the first character.
    int start, length, x;
    bool operator==(const LineShape&) const = default;
    friend void PrintTo(const LineShape& line, std::ostream* out) {
        *out << "{start " << line.start << ", length " << line.length << ", x " << line.x << "}";
    }
};

std::vector<LineShape> LinesOf(HWND edit) {
    std::vector<LineShape> lines;
    int count = int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    for (int line = 0; line < count; ++line) {
        int start = int(SendMessageW(edit, EM_LINEINDEX, line, 0));
        lines.push_back(LineShape{start, int(SendMessageW(edit, EM_LINELENGTH, start, 0)),
                                  GET_X_LPARAM(SendMessageW(edit, EM_POSFROMCHAR, start, 0))});
    }
    return lines;
}

// Repeats six words, each ending in a space, until the text is at least length units, then cuts it
// to length, possibly mid-word. For example, Words(8) is "hello пр".
std::u16string Words(size_t length) {
    static const char16_t* words[] = {u"hello ", u"привет ", u"message ", u"contact ", u"online ", u"smile "};
    std::u16string text;
    for (int i = 0; text.size() < length; ++i) text += words[i % 6];
    text.resize(length);
    return text;
}

}  // namespace

// An edit re-wraps only the lines around a change; whatever the change,
// its lines must come out as a whole layout of the same text does.
TEST_F(EditTest, ReWrappingAroundAChangeMatchesAWholeLayout) {
    struct Change {
        const char* name;
        std::u16string initial;
        // Both ends are indices into initial, and the range is replaced by with.
        int start, end;  // replaced units (-1: the end)
        std::u16string with;
    };
    // 300 + 2 + 200 + 4 + 250 = 756 units, with the first CR LF at 300 and 301, which the case
    // removing 300 to 302 relies on.
    const std::u16string paragraphs = Words(300) + u"\r\n" + Words(200) + u"\r\n\r\n" + Words(250);
    const std::u16string unbroken(200, u'w');
    const Change changes[] = {
        {"a letter at the end", Words(2000), -1, -1, u"x"},
        {"a space splitting a word", Words(400), 150, 150, u" "},
        {"a space removed, joining two words", Words(400), 199, 200, u""},
        {"a long word at the start", Words(400), 0, 0, u"Supercalifragilisticexpialidocious"},
        {"LF after a lone CR", u"first line\rsecond line\rthird", 11, 11, u"\n"},
        {"CR before an LF", u"first line\nsecond line\nthird", 10, 10, u"\r"},
        {"a CR LF removed, joining paragraphs", paragraphs, 300, 302, u""},
        {"a span over several lines replaced", paragraphs, 40, 420, u"short"},
        {"a paragraph inserted in the middle", paragraphs, 150, 150, u"\r\nnew paragraph\r\n"},
        {"typing after a final line break", Words(100) + u"\r\n", -1, -1, u"z"},
        {"everything deleted", paragraphs, 0, -1, u""},
        {"Cyrillic and a surrogate pair at a wrap", Words(400), 120, 120, u"ёлка \U0001F600\U0001F600 "},
        {"a letter inside a word too long for a line", unbroken, 37, 37, u"i"},
        {"a break inside a word too long for a line", unbroken, 100, 100, u"\r\n"},
        {"spaces hanging at a line's end", Words(400), 60, 60, u"                              "},
    };
    // Each change is made in one edit, and a second edit is built from the resulting text, so
    // their lines must agree. Right alignment makes x depend on each line's width, so x differs
    // when the lines are wrapped differently.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        HWND edit = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | ES_RIGHT | WS_VSCROLL, change.initial.c_str(), 120, 120);
        int length = int(change.initial.size());
        SendMessageW(edit, EM_SETSEL, change.start < 0 ? length : change.start, change.end < 0 ? length : change.end);
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(change.with.c_str()));
        HWND whole = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | ES_RIGHT | WS_VSCROLL, TextOf(edit).c_str(), 120, 120);
        EXPECT_EQ(LinesOf(edit), LinesOf(whole));
        // Each MakeEdit made its own parent, so both are destroyed through GetParent.
        DestroyWindow(GetParent(edit));
        DestroyWindow(GetParent(whole));
    }
    // Typed key by key over several wrap points, deleting now and then.
    HWND edit = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, Words(200).c_str(), 120, 120);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 80, 80);
    const std::u16string typed = u"typing in the middle of a paragraph\r pushes words on\b\b\b to the next lines";
    for (char16_t c : typed) {
        // Each character is sent directly: CR breaks the line and backspace deletes the unit
        // before the caret.
        SendMessageW(edit, WM_CHAR, c, 1);
        HWND whole = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, TextOf(edit).c_str(), 120, 120);
        // The check stops at the first divergence, and the character code shows where.
        ASSERT_EQ(LinesOf(edit), LinesOf(whole)) << "after " << int(c);
        DestroyWindow(GetParent(whole));
    }
}

// Typing repaints the lines it changed, not the lines above or below.
TEST_F(EditTest, TypingRepaintsOnlyTheLinesItChanged) {
    // The first paragraph is 60 units, so its CR LF sits at 60 and 61.
    std::u16string text = Words(60) + u"\r\nsecond paragraph\r\n" + Words(600);
    HWND edit = MakeEdit(ES_MULTILINE | WS_VSCROLL, text.c_str(), 120, 200);
    SetFocus(edit);
    int lineHeight = GET_Y_LPARAM(SendMessageW(edit, EM_POSFROMCHAR, SendMessageW(edit, EM_LINEINDEX, 1, 0), 0));
    ASSERT_GT(lineHeight, 0);
    struct Typing {
        const char* name;
        int at;
        char16_t c;
    };
    // At the end of the last line; inside the short first paragraph.
    const Typing cases[] = {{"at the end", -1, u'x'}, {"inside a wrapped paragraph", 20, u'y'}};
    for (const Typing& typing : cases) {
        SCOPED_TRACE(typing.name);
        int at = typing.at < 0 ? GetWindowTextLengthW(edit) : typing.at;
        SendMessageW(edit, EM_SETSEL, at, at);
        // Painting first empties the update region, so GetUpdateRect afterwards shows only what
        // the character invalidated.
        UpdateWindow(edit);
        int lines = int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
        int line = int(SendMessageW(edit, EM_LINEFROMCHAR, at, 0));
        SendMessageW(edit, WM_CHAR, typing.c, 1);
        // With the line count unchanged, no lines shift down, so the repaint should stay near the
        // typing.
        ASSERT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), lines);
        RECT dirty{};
        ASSERT_TRUE(GetUpdateRect(edit, &dirty, FALSE));
        int first = int(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        // From the line before (a word may move up) to the paragraph's end.
        EXPECT_GE(dirty.top, (line - 1 - first) * lineHeight);
        // For the wrapped case, the paragraph ends at unit 60. At the end of the text, it ends on
        // the typed line.
        int paragraphEnd = int(SendMessageW(edit, EM_LINEFROMCHAR, typing.at < 0 ? at : 60, 0));
        EXPECT_LE(dirty.bottom, (paragraphEnd + 1 - first) * lineHeight);
        UpdateWindow(edit);
    }
}

TEST_F(EditTest, TheCaretBlinksAndPaintingKeepsItWhole) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL, u"", 100, 20);
    SetFocus(edit);
    DeviceRunUntilIdle();
    POINT at{};
    ASSERT_TRUE(GetCaretPos(&at));
    POINT screen = at;
    ClientToScreen(edit, &screen);
    // 3 pixels below the caret's top lies inside the bar.
    int x = screen.x, y = screen.y + 3;
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(0, 0, 0));  // inverted white
    // Each blink interval flips the bar between shown and hidden.
    DeviceAdvanceTime(GetCaretBlinkTime());
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(255, 255, 255));
    DeviceAdvanceTime(GetCaretBlinkTime());
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(0, 0, 0));
    // A repaint while shown leaves exactly one bar.
    InvalidateRect(edit, nullptr, TRUE);
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(0, 0, 0));
    HideCaret(edit);
    // HideCaret erases the bar at once, without running the device.
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(255, 255, 255));
    ShowCaret(edit);
    SetFocus(nullptr);  // losing the focus destroys it
    DeviceRunUntilIdle();
    EXPECT_EQ(DeviceGetPixel(x, y), RGB(255, 255, 255));
    EXPECT_FALSE(GetCaretPos(&at));
}

TEST_F(EditTest, RichInkAnswersTheEditorsMessagesOnTopOfTheEdit) {
    // Registers the RichInk class, which creation needs.
    InitRichInkDLL();
    m_parent = Make(WS_VISIBLE, 0, kTop, 240, 260);
    HWND ink = CreateWindowExW(0, u"RichInk", u"RichInk", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 0, 0, 200, 60,
                               m_parent, reinterpret_cast<HMENU>(4), nullptr, nullptr);
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(SendMessageW(ink, EM_SETTYPINGMODE, 1, 0), 0);
    EXPECT_EQ(SendMessageW(ink, EM_SETVIEWMODE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(ink, EM_SETTYPINGMODE, 1, 0), 1);  // the previous mode comes back
    SetWindowTextW(ink, u"hello");
    SendMessageW(ink, EM_SETSEL, 2, 2);
    ClearMessages();
    // The count, 3, is how many units of ":-)" go in at the caret (2). The call returns the number
    // inserted and leaves the caret after them, at 5.
    EXPECT_EQ(SendMessageW(ink, EM_INSERTTEXTAT, 3, reinterpret_cast<LPARAM>(u":-)")), 3);
    EXPECT_EQ(TextOf(ink), u"he:-)llo");
    EXPECT_EQ(LOWORD(SendMessageW(ink, EM_GETSEL, 0, 0)), 5);
    EXPECT_EQ(Codes(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    // A count past the text stops at its end; nothing for null or negative.
    EXPECT_EQ(SendMessageW(ink, EM_INSERTTEXTAT, 50, reinterpret_cast<LPARAM>(u"!")), 1);
    EXPECT_EQ(SendMessageW(ink, EM_INSERTTEXTAT, 2, 0), 0);
    EXPECT_EQ(SendMessageW(ink, EM_INSERTTEXTAT, WPARAM(-4), reinterpret_cast<LPARAM>(u"xx")), 0);
    EXPECT_EQ(TextOf(ink), u"he:-)!llo");
    // With 9 units and a limit of 10, one unit fits, so only the "a" goes in.
    SendMessageW(ink, EM_LIMITTEXT, 10, 0);
    EXPECT_EQ(SendMessageW(ink, EM_INSERTTEXTAT, 5, reinterpret_cast<LPARAM>(u"abcde")), 1);
    // It is multi-line: Enter makes a line break.
    SetFocus(ink);
    SendMessageW(ink, EM_LIMITTEXT, 100, 0);
    SendMessageW(ink, EM_SETSEL, -2, -2);
    DeviceType(u"\r");
    DeviceRunUntilIdle();
    // The text shows the caret ended at the end, where Enter added CR LF.
    EXPECT_EQ(TextOf(ink), u"he:-)!allo\r\n");
    EXPECT_EQ(SendMessageW(ink, EM_GETLINECOUNT, 0, 0), 2);
}

TEST(CharClasses, LettersAndDigitsOfEveryScriptWhateverTheLocale) {
    struct Case {
        char16_t c;
        BOOL alpha, alphaNumeric, upper, lower;
    };
    // The columns are alpha, alphaNumeric, upper and lower. 中 is a letter without case. Lone
    // surrogate halves and 0 are none of these.
    const Case cases[] = {
        {u'a', 1, 1, 0, 1}, {u'Z', 1, 1, 1, 0}, {u'5', 0, 1, 0, 0},  {u' ', 0, 0, 0, 0},  {u'-', 0, 0, 0, 0},
        {u'Ж', 1, 1, 1, 0}, {u'ж', 1, 1, 0, 1}, {u'ё', 1, 1, 0, 1},  {u'é', 1, 1, 0, 1},  {u'中', 1, 1, 0, 0},
        {u'«', 0, 0, 0, 0}, {0xD83D, 0, 0, 0, 0}, {0xDE00, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.c));
        EXPECT_EQ(IsCharAlphaW(c.c), c.alpha);
        EXPECT_EQ(IsCharAlphaNumericW(c.c), c.alphaNumeric);
        EXPECT_EQ(IsCharUpperW(c.c), c.upper);
        EXPECT_EQ(IsCharLowerW(c.c), c.lower);
    }
    EXPECT_TRUE(IsCharAlphaNumericW(u'٣'));  // other scripts' digits are word characters
    char16_t text[] = u"Привет, World ё!";
    // CharUpperW converts in place and returns the same pointer.
    EXPECT_EQ(CharUpperW(text), text);
    EXPECT_EQ(std::u16string(text), u"ПРИВЕТ, WORLD Ё!");
    CharLowerW(text);
    EXPECT_EQ(std::u16string(text), u"привет, world ё!");
    // A value below 0x10000 is a single character.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(ULONG_PTR(u'д')))), ULONG_PTR(u'Д'));
    // A null pointer gives back null.
    EXPECT_EQ(CharLowerW(nullptr), nullptr);
    char16_t buffer[] = u"ABCабв";
    // Only the first 2 units are lowered, and the count converted is returned.
    EXPECT_EQ(CharLowerBuffW(buffer, 2), 2u);
    EXPECT_EQ(std::u16string(buffer), u"abCабв");
    // A null buffer converts nothing and returns 0.
    EXPECT_EQ(CharUpperBuffW(nullptr, 5), 0u);
}

TEST(Clipboard, OpensForOneThreadAndChecksItsBlocks) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);  // no rendering on request
    int dummy = 0;
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, &dummy), nullptr);  // not a local block
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    bool otherOpened = true;
    // While this thread holds the clipboard open, another thread cannot open it.
    std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_TRUE(CloseClipboard());
    // Closing a second time fails because it is no longer open.
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
    EXPECT_FALSE(EmptyClipboard());
    int local = 0;
    // Freeing memory that is not a local block returns the pointer, which means failure; freeing
    // null returns null.
    EXPECT_EQ(LocalFree(&local), static_cast<HLOCAL>(&local));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    // LPTR gives zeroed memory, so byte 7 reads 0. A successful free returns null.
    HLOCAL block = LocalAlloc(LPTR, 8);
    EXPECT_EQ(LocalSize(block), 8u);
    EXPECT_EQ(static_cast<BYTE*>(block)[7], 0);
    EXPECT_EQ(LocalFree(block), nullptr);
}
