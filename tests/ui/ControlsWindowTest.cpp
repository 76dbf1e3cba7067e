// The controls together in one window, as a conversation uses them: a
// picked smiley goes into the editor, Enter moves the editor's items into
// the message view, and their pictures keep animating there.
#include <memory>

#include "UiTestSupport.h"
#include "controls/CEdit.h"
#include "controls/CImageList.h"
#include "controls/CListView.h"

namespace {

// The three controls are owned together. The window procedure reaches them through s_conversation,
// which points at them only while the test runs.
struct Conversation {
    CListView view;
    CEdit editor;
    CImageList picker;
};
Conversation* s_conversation = nullptr;

LRESULT CALLBACK ConversationWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A pick inserts the picker's current file name and alias into the editor, so picking the
    // second cell adds ":-)".
    if (s_conversation && message == kImageListPicked) {
        CImageList& picker = s_conversation->picker;
        s_conversation->editor.InsertGIF(picker.GetCurrentItemFileName(), picker.GetCurrentItemAlias());
        return 0;
    }
    // A command from id 110, the editor's id given at creation, with notification code 0 sends the
    // editor's items to the view.
    if (s_conversation && message == WM_COMMAND && LOWORD(wParam) == 110 && HIWORD(wParam) == 0) {
        CItems items = s_conversation->editor.GetData();
        items.Delete(items.end() - 1);  // the line feed Enter added
        s_conversation->view.AddItem(items, TestFont(), 0, 1, 1);
        // Emptying the editor here is what lets the test expect an empty text after Enter.
        s_conversation->editor.ResetText();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

class ControlsWindow : public DeviceTest {};

TEST_F(ControlsWindow, PickTypeSendAndAnimate) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ConversationWindow;
    windowClass.lpszClassName = u"ConversationTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, u"ConversationTest", u"Chat", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                  nullptr, nullptr);
    auto conversation = std::make_unique<Conversation>();
    s_conversation = conversation.get();
    ASSERT_EQ(conversation->view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 150}, window, 12345), 1);
    ASSERT_EQ(conversation->picker.Create(WS_CHILD | WS_VISIBLE, RECT{0, 150, 240, 200}, window, 111), 1);
    // Id 110 must match the id the window procedure tests for in WM_COMMAND.
    ASSERT_EQ(conversation->editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 200, 240, 240}, window, 110), 1);
    const char* names[] = {"aa", "ab", "ac", "ad", "ae", "af", "ag", "ah"};
    const char16_t* codes[] = {u"O:-)", u":-)", u":-(", u";-)", u":-P", u"8-)", u":-D", u":-["};
    // Each picture gets the code at the same index as its alias, so cell 1 carries ":-)".
    for (int i = 0; i < 8; ++i)
        conversation->picker.AddImage(CString(ShippedGif(std::string("Smilies/Animated/") + names[i] + ".gif").c_str()),
                                      CString(codes[i]));
    DeviceRunUntilIdle();

    conversation->editor.SetFocus();
    DeviceType(u"Hi ");
    DeviceRunUntilIdle();
    // Tap the smile, the second cell of the picker.
    CImageList::Grid grid = conversation->picker.GetGrid();
    // The centre of the second cell in picker client coordinates; with 30-pixel cells that is (45,
    // 15), converted to screen coordinates for DeviceTap.
    POINT cell{grid.cellWidth + grid.cellWidth / 2, grid.cellHeight / 2};
    ClientToScreen(conversation->picker.GetHWND(), &cell);
    DeviceTap(cell.x, cell.y);
    DeviceRunUntilIdle();
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(conversation->editor.GetText())), u"Hi :-)");

    // Focus is set again before typing so the carriage return goes to the editor.
    conversation->editor.SetFocus();
    DeviceType(u"\r");
    DeviceRunUntilIdle();
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(conversation->editor.GetText())), u"");
    ASSERT_EQ(conversation->view.GetData().size(), 1u);
    const CListView::CLVItem& sent = conversation->view.GetData()[0];
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(sent.m_elements[0].items.GetText())), u"Hi :-)");
    ASSERT_EQ(sent.m_pictures.size(), 1u);
    // The single picture of the sent line, whose animation state is checked below.
    CGIFImage& picture = sent.m_pictures.begin()->first->GetImage();
    EXPECT_TRUE(picture.IsAnimating());
    // The smile holds its first frame 800 ms, then steps on.
    EXPECT_EQ(picture.GetCurrentFrame(), 0);
    // 900 ms passes the first frame's 800 ms hold, so frame 1 is current afterwards.
    DeviceAdvanceTime(900);
    DeviceRunUntilIdle();
    EXPECT_EQ(picture.GetCurrentFrame(), 1);

    // The pointer is cleared before the controls are freed, so messages arriving during
    // DestroyWindow fall through to DefWindowProcW.
    s_conversation = nullptr;
    conversation.reset();
    DestroyWindow(window);
}
