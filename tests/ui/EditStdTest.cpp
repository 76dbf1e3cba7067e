// The message input field on the rich-ink control: typing, smiley codes
// inserted at the caret, the text and items it gives back, and a limit the
// user sees instead of text lost on the way out.
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "controls/CCharItem.h"
#include "controls/CEditStd.h"
#include "controls/CGIFItem.h"

namespace {

std::vector<WPARAM> s_commands;

LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) s_commands.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

std::u16string Text(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

constexpr unsigned int kFieldId = 1010;

class EditStd : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        s_commands.clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Parent;
        windowClass.lpszClassName = u"EditStdTestParent";
        RegisterClassW(&windowClass);
        m_parent = CreateWindowExW(0, u"EditStdTestParent", u"Chat", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                   nullptr, nullptr);
        m_field = std::make_unique<CEditStd>();
        ASSERT_EQ(m_field->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_AUTOVSCROLL, RECT{0, 200, 240, 268},
                                  m_parent, kFieldId),
                  1);
        m_field->SetFocus();
        DeviceRunUntilIdle();
        s_commands.clear();
    }
    void TearDown() override {
        m_field.reset();
        DestroyWindow(m_parent);
        DeviceTest::TearDown();
    }
    int MaxTextNotices() {
        int count = 0;
        for (WPARAM command : s_commands)
            if (LOWORD(command) == kFieldId && HIWORD(command) == EN_MAXTEXT) ++count;
        return count;
    }
    std::u16string Shown() {
        WCHAR text[4096] = {};
        GetWindowTextW(m_field->GetHWND(), text, 4096);
        return text;
    }
    void Type(const std::u16string& text) {
        DeviceType(text.c_str());
        DeviceRunUntilIdle();
    }

    HWND m_parent = nullptr;
    std::unique_ptr<CEditStd> m_field;
};

}  // namespace

TEST_F(EditStd, IsAnEmptyRichInkFieldInPlainTypingMode) {
    HWND field = m_field->GetHWND();
    WCHAR name[32] = {};
    GetClassNameW(field, name, 32);
    EXPECT_EQ(std::u16string(name), u"RichInk");
    EXPECT_EQ(GetDlgCtrlID(field), int(kFieldId));
    EXPECT_EQ(GetParent(field), m_parent);
    EXPECT_EQ(m_field->GetText().GetLength(), 0);
    // Create put it in typing mode 1 and view mode 0: each message answers
    // the value it had.
    EXPECT_EQ(SendMessageW(field, EM_SETTYPINGMODE, 1, 0), 1);
    EXPECT_EQ(SendMessageW(field, EM_SETVIEWMODE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(field, EM_GETLIMITTEXT, 0, 0), CEditStd::kDefaultLimit);
    EXPECT_EQ(GetFocus(), field);
}

TEST_F(EditStd, GetTextDropsOneTrailingLineBreakOnly) {
    struct Case {
        std::u16string held, read;
    };
    const Case cases[] = {{u"hi\r\n", u"hi"},          {u"\r\n", u""},         {u"x", u"x"},
                          {u"a\r\nb", u"a\r\nb"},      {u"hi\r\n\r\n", u"hi\r\n"}, {u"\n", u"\n"},
                          {u"Привет\r\n", u"Привет"}, {u"", u""}};
    for (const Case& c : cases) {
        SetWindowTextW(m_field->GetHWND(), c.held.c_str());
        EXPECT_EQ(Text(m_field->GetText()), c.read) << std::string(c.held.begin(), c.held.end());
    }
    m_field->ResetText();
    EXPECT_EQ(Shown(), u"");
}

TEST_F(EditStd, TypedTextComesBackAsTextAndItems) {
    Type(u"hi :-)");
    EXPECT_EQ(Text(m_field->GetText()), u"hi :-)");
    EXPECT_EQ(m_field->GetCurrentPos(), 6);
    CItems items = m_field->GetData();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(Text(items[3]->GetText()), u":");
    int changes = 0;
    for (WPARAM command : s_commands)
        if (HIWORD(command) == EN_CHANGE) ++changes;
    EXPECT_EQ(changes, 6);  // the parent hears of each key
}

TEST_F(EditStd, SmileyCodesGoInAtTheCaretWholeOrNotAtAll) {
    SetWindowTextW(m_field->GetHWND(), u"hello world");
    m_field->SetCurrentPos(5);
    EXPECT_TRUE(m_field->InsertGIF(CString(u"\\Smilies\\Animated\\smile.gif"), CString(u":-)")));
    EXPECT_EQ(m_field->GetCurrentPos(), 8);
    EXPECT_EQ(Text(m_field->GetText()), u"hello:-) world");
    // A selection is replaced by the code.
    SendMessageW(m_field->GetHWND(), EM_SETSEL, 0, 5);
    EXPECT_TRUE(m_field->InsertGIF(CString(), CString(u";-)")));
    EXPECT_EQ(Text(m_field->GetText()), u";-):-) world");
    EXPECT_EQ(m_field->GetCurrentPos(), 3);

    // Near the limit: the code that fits whole goes in, the next is refused
    // and the parent told; nothing half-inserted.
    m_field->SetLimit(15);
    m_field->SetCurrentPos(0);
    s_commands.clear();
    EXPECT_TRUE(m_field->InsertGIF(CString(), CString(u":-P")));  // 12 + 3 = 15
    EXPECT_FALSE(m_field->InsertGIF(CString(), CString(u"B-)")));
    EXPECT_EQ(Text(m_field->GetText()), u":-P;-):-) world");
    EXPECT_EQ(m_field->GetCurrentPos(), 3);
    EXPECT_EQ(MaxTextNotices(), 1);
    EXPECT_FALSE(m_field->InsertGIF(CString(), CString()));  // nothing to insert
}

TEST_F(EditStd, TheLimitIsSeenWhileTypingAndNeverCutsWhatIsReadBack) {
    // The default: the 1024th character typed is refused and the parent
    // hears of it; what is read back is what the field shows.
    std::u16string long1030(1030, u'a');
    Type(long1030);
    EXPECT_EQ(m_field->GetText().GetLength(), CEditStd::kDefaultLimit);
    EXPECT_EQ(Text(m_field->GetText()), Shown());
    EXPECT_EQ(MaxTextNotices(), 7);

    // A larger limit: all of a long text comes back, not the first 1023.
    m_field->ResetText();
    m_field->SetLimit(2000);
    std::u16string long1500;
    for (int i = 0; i < 1500; ++i) long1500 += char16_t(u'a' + i % 26);
    Type(long1500);
    EXPECT_EQ(Text(m_field->GetText()), long1500);

    // A pasted text past the limit: cut, and the parent told.
    m_field->ResetText();
    m_field->SetLimit(4);
    s_commands.clear();
    SendMessageW(m_field->GetHWND(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"abcdef"));
    EXPECT_EQ(Text(m_field->GetText()), u"abcd");
    EXPECT_EQ(MaxTextNotices(), 1);
}

TEST_F(EditStd, SetDataShowsItemsAsTextWithTheCaretAndKeepsALongTextWhole) {
    CItems items(CString(u"a\r\nb"));
    auto* picture = new CGIFItem();
    ASSERT_EQ(picture->Load(CorpusGif("disposal2").c_str()), 1);
    picture->SetText(CString(u":-)"));
    items.push_back(picture);
    m_field->SetData(items, 4);
    EXPECT_EQ(Shown(), u"a\r\nb:-)");
    EXPECT_EQ(m_field->GetCurrentPos(), 4);  // after the b, in units of the text
    CItems back = m_field->GetData();
    ASSERT_EQ(back.size(), 6u);  // a, line feed, b, :, -, )
    EXPECT_EQ(Text(back[1]->GetText()), u"\r\n");
    EXPECT_EQ(Text(back[5]->GetText()), u")");

    // Longer than the limit: kept whole, and typing is refused (seen) until
    // the user shortens it.
    m_field->SetLimit(5);
    m_field->SetData(CItems(CString(u"12345678")), 8);
    EXPECT_EQ(Text(m_field->GetText()), u"12345678");
    s_commands.clear();
    Type(u"9");
    EXPECT_EQ(Text(m_field->GetText()), u"12345678");
    EXPECT_EQ(MaxTextNotices(), 1);
    EXPECT_EQ(SendMessageW(m_field->GetHWND(), EM_GETLIMITTEXT, 0, 0), 5);
    // A caret before the start lands at the start.
    m_field->SetCurrentPos(-3);
    EXPECT_EQ(m_field->GetCurrentPos(), 0);
}

TEST_F(EditStd, FontFocusAndEnabling) {
    HWND field = m_field->GetHWND();
    m_field->SetFont(CString(u"Tahoma"), -14);
    HFONT first = reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0));
    ASSERT_NE(first, nullptr);
    LOGFONTW described{};
    ASSERT_GT(GetObjectW(first, sizeof(described), &described), 0);
    EXPECT_EQ(described.lfHeight, -14);
    EXPECT_EQ(described.lfWeight, FW_NORMAL);
    m_field->SetFont(CString(u"Tahoma"), -20);
    EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)), first);

    m_field->Enable(0);
    EXPECT_FALSE(IsWindowEnabled(field));
    Type(u"x");
    EXPECT_EQ(m_field->GetText().GetLength(), 0);
    m_field->Enable(1);
    EXPECT_TRUE(IsWindowEnabled(field));
    SetFocus(m_parent);
    m_field->SetFocus();
    EXPECT_EQ(GetFocus(), field);
}

TEST(EditStdWithoutWindow, EveryOperationIsHarmless) {
    CEditStd field;
    EXPECT_EQ(field.GetText().GetLength(), 0);
    EXPECT_EQ(field.GetCurrentPos(), 0);
    EXPECT_FALSE(field.InsertGIF(CString(), CString(u":-)")));
    field.SetData(CItems(CString(u"x")), 1);
    field.ResetText();
    field.SetFont(CString(u"Tahoma"), -12);  // kept for the window to come
    field.SetCurrentPos(3);
    field.SetFocus();
    field.Enable(1);
    EXPECT_TRUE(field.GetData().empty());
}
