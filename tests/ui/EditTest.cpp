// The self-drawn editor: typing, pictures inserted at the caret, the text
// it gives back, and a limit the user sees.
#include <memory>
#include <vector>

#include "UiTestSupport.h"
#include "controls/CEdit.h"
#include "controls/CGIFItem.h"

namespace {

// WM_COMMAND wParam values that reached the parent, in arrival order; SetUp clears the list, so
// Count sees only the current test's notifications.
std::vector<WPARAM> s_commands;

// Each recorded wParam packs the sender's control id in its low word and the notification code in
// its high word, which Count takes apart; default handling still runs afterwards.
LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) s_commands.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

class Edit : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        s_commands.clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Parent;
        windowClass.lpszClassName = u"EditTestParent";
        RegisterClassW(&windowClass);
        m_parent = CreateWindowExW(0, u"EditTestParent", u"Editor", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                   nullptr, nullptr);
        m_edit = std::make_unique<CEdit>();
        // Create answers 1 on success; id 110 is the id Count filters on.
        ASSERT_EQ(m_edit->Create(WS_CHILD | WS_VISIBLE, RECT{0, 228, 240, 268}, m_parent, 110), 1);
        m_edit->SetFocus();
        // Lets the queued creation and focus messages settle before a test types or reads pixels.
        DeviceRunUntilIdle();
    }
    void TearDown() override {
        m_edit.reset();
        DestroyWindow(m_parent);
        DeviceTest::TearDown();
    }
    // Copies the CString's characters out, so the result stays valid after the temporary CString
    // is gone.
    std::u16string Text() { return std::u16string(static_cast<const WCHAR*>(m_edit->GetText())); }
    void Type(const char16_t* text) {
        DeviceType(text);
        DeviceRunUntilIdle();
    }
    void Key(UINT key) {
        DeviceKey(key);
        DeviceRunUntilIdle();
    }
    // Counts notifications with the given code from control 110; each comparison adds 1 when true
    // and 0 otherwise.
    int Count(WORD code) {
        int n = 0;
        for (WPARAM w : s_commands) n += LOWORD(w) == 110 && HIWORD(w) == code;
        return n;
    }

    HWND m_parent = nullptr;
    std::unique_ptr<CEdit> m_edit;
};

}  // namespace

TEST_F(Edit, TypingBackspaceAndCaretKeys) {
    Type(u"helo wörld");
    EXPECT_EQ(Text(), u"helo wörld");
    EXPECT_EQ(m_edit->GetCurrentPos(), 10);
    // The caret starts at 10 after "helo wörld"; seven steps left leave it at 3, between "hel" and
    // "o", where the missing l goes.
    for (int i = 0; i < 7; ++i) Key(VK_LEFT);
    Type(u"l");
    EXPECT_EQ(Text(), u"hello wörld");
    Key(VK_END);
    Type(u"\b\b");
    EXPECT_EQ(Text(), u"hello wör");
    // The emoji is a surrogate pair, two UTF-16 units, so one backspace has to remove both.
    Type(u"ld \U0001F600");
    Type(u"\b");  // the whole character, both halves
    EXPECT_EQ(Text(), u"hello wörld ");
    Key(VK_HOME);
    EXPECT_EQ(m_edit->GetCurrentPos(), 0);
    Type(u"\b");
    EXPECT_EQ(Text(), u"hello wörld ");
    // The edit-control messages see the same text and caret.
    WCHAR buffer[64];
    // WM_GETTEXT answers the number of characters copied, without the terminator: 12 for "hello
    // wörld ".
    EXPECT_EQ(SendMessageW(m_edit->GetHWND(), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer)), 12);
    EXPECT_EQ(std::u16string(buffer), u"hello wörld ");
    EXPECT_EQ(LOWORD(SendMessageW(m_edit->GetHWND(), EM_GETSEL, 0, 0)), 0);
    SendMessageW(m_edit->GetHWND(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new"));
    EXPECT_EQ(Text(), u"new");
}

TEST_F(Edit, EnterAtTheEndTellsTheParent) {
    Type(u"hi");
    Key(VK_HOME);
    // Enter sends notification code 0 to the parent only when the caret is at the end; it inserts
    // a line break in both cases.
    Type(u"\r");  // in the middle: a line break only
    EXPECT_EQ(Count(0), 0);
    Key(VK_END);
    Type(u"\r");
    EXPECT_EQ(Count(0), 1);
    EXPECT_EQ(Text(), u"\r\nhi\r\n");
    // Each line break is one item, so "\r\nhi\r\n" gives 4: break, h, i, break.
    EXPECT_EQ(m_edit->GetData().size(), 4u);
}

TEST_F(Edit, PicturesGoInAtTheCaretAndGiveBackTheirCodes) {
    Type(u"Hello");
    m_edit->InsertGIF(CString(ShippedGif("Smilies/Animated/ab.gif").c_str()), CString(u":-)"));
    // A picture takes one caret position: 5 after "Hello", then 6.
    EXPECT_EQ(m_edit->GetCurrentPos(), 6);
    Type(u" there");
    m_edit->SetCurrentPos(0);
    m_edit->InsertGIF(CString(ShippedGif("Smilies/Animated/ad.gif").c_str()), CString(u";-)"));
    EXPECT_EQ(Text(), u";-)Hello:-) there");
    CItems items = m_edit->GetData();
    // 13 items: the picture, the five letters of Hello, the picture, and the six characters of "
    // there".
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0]->GetKind(), ItemKind::Picture);
    EXPECT_EQ(items[6]->GetKind(), ItemKind::Picture);
    EXPECT_TRUE(static_cast<CGIFItem*>(items[6])->GetImage().GetFrameCount() >= 2);

    // A picture that does not load still puts its code in the text.
    m_edit->SetCurrentPos(13);
    m_edit->InsertGIF(CString(u"\\no\\such.gif"), CString(u":-("));
    EXPECT_EQ(Text(), u";-)Hello:-) there:-(");

    // The editor shows the picture: its pixels differ from the white field.
    m_edit->SetCurrentPos(0);
    DeviceRunUntilIdle();
    POINT p{4, 6};
    ClientToScreen(m_edit->GetHWND(), &p);
    int coloured = 0;
    // Samples an 18 x 18 square, 324 pixels, at client point (4, 6); more than 100 of them must be
    // something other than white.
    for (int dx = 0; dx < 18; ++dx)
        for (int dy = 0; dy < 18; ++dy) coloured += DeviceGetPixel(p.x + dx, p.y + dy) != RGB(255, 255, 255);
    EXPECT_GT(coloured, 100);
}

TEST_F(Edit, LimitRefusesVisiblyNeverSilently) {
    SendMessageW(m_edit->GetHWND(), EM_LIMITTEXT, 5, 0);
    Type(u"abcdefg");
    EXPECT_EQ(Text(), u"abcde");
    EXPECT_EQ(Count(EN_MAXTEXT), 2);  // f and g were refused, and the parent told each time
    // The limit counts a picture by the length of its code: with 5 of 5 used, ":-)" is refused and
    // the parent told.
    m_edit->InsertGIF(CString(ShippedGif("Smilies/Animated/ab.gif").c_str()), CString(u":-)"));
    EXPECT_EQ(Text(), u"abcde");
    EXPECT_EQ(Count(EN_MAXTEXT), 3);
    Type(u"\b\b\b");
    // After three backspaces "ab" is left, and 2 + 3 = 5 fits.
    m_edit->InsertGIF(CString(ShippedGif("Smilies/Animated/ab.gif").c_str()), CString(u":-)"));
    EXPECT_EQ(Text(), u"ab:-)");
}
