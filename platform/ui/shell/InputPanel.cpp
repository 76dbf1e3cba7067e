// The drawn input panel: four rows of twelve keys above the soft-key bar.
// A tap on a key types into the focus window as the device's keyboard
// does: characters as WM_CHAR, Backspace and Enter as key presses (so a
// dialog's Enter presses its default button). Shift makes the next letter
// a capital.
#include <algorithm>
#include <atomic>

#include "platform/ui/Gdi.h"
#include "platform/ui/Windows.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/wm/MessageQueue.h"

namespace platform::ui {
namespace {

// Draws and hit-tests the input panel while InputPanelUp is true, laying twelve equal cells per
// row over the rectangle SipGetInfo reports. Taps become raw input pushed to the message queue
// rather than messages sent to a window, so they reach the focus window like hardware keys. The
// only state is the Shift latch, which a tap on Shift toggles, the next other key clears and
// ResetInputPanel resets; each change redraws so the key caps follow it.
constexpr int kRows = 4, kColumns = 12;
// These values mark the special cells of kKeys; Shift's value is never typed.
constexpr char16_t kBackspace = 8, kEnter = 13, kShift = 1, kSpace = u' ';

// One unit per cell; the space bar takes the last two cells of the
// bottom row.
const char16_t kKeys[kRows][kColumns + 1] = {
    {u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'0', u'-', kBackspace, 0},
    {u'q', u'w', u'e', u'r', u't', u'y', u'u', u'i', u'o', u'p', u'@', u'\'', 0},
    {u'a', u's', u'd', u'f', u'g', u'h', u'j', u'k', u'l', u';', u':', kEnter, 0},
    {kShift, u'z', u'x', u'c', u'v', u'b', u'n', u'm', u',', u'.', kSpace, kSpace, 0},
};

std::atomic<bool> g_shift{false};

RECT PanelRect() {
    const ScreenConfig& screen = Screen();
    int bottom = screen.height - screen.menuBarHeight();
    return RECT{0, bottom - InputPanelHeight(), screen.width, bottom};
}

RECT CellRect(const RECT& panel, int row, int column, int span = 1) {
    // Integer division leaves any remainder on the right and bottom outside every cell: with a
    // panel 250 wide each cell is 20, so x from 240 on lies past the last one. Each cell is inset
    // a pixel on every side to leave gaps.
    int width = int(panel.right - panel.left) / kColumns, height = InputPanelHeight() / kRows;
    return RECT{column * width + 1, panel.top + row * height + 1, (column + span) * width - 1,
                panel.top + (row + 1) * height - 1};
}

const char16_t* Label(char16_t key) {
    switch (key) {
    case kBackspace: return u"\u2190";
    case kEnter: return u"\u21B5";
    case kShift: return u"\u21E7";
    case kSpace: return u"space";
    default: return nullptr;
    }
}

}  // namespace

void DrawInputPanel(HDC dc) {
    if (!InputPanelUp()) return;
    const ScreenConfig& screen = Screen();
    RECT panel = PanelRect();
    FillRect(dc, &panel, GetSysColorBrush(COLOR_BTNFACE));
    HFONT font = CreateFontW(-screen.Scaled(10), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    bool shift = g_shift.load();
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            char16_t key = kKeys[row][column];
            int span = 1;
            // Two adjacent space cells are drawn as one wide key, and the loop then skips the
            // second.
            if (key == kSpace && column + 1 < kColumns && kKeys[row][column + 1] == kSpace) span = 2;
            RECT cell = CellRect(panel, row, column, span);
            bool held = key == kShift && shift;
            FillRect(dc, &cell, GetSysColorBrush(held ? COLOR_HIGHLIGHT : COLOR_BTNHIGHLIGHT));
            // While Shift is latched, letters are shown as capitals.
            char16_t letter[2] = {shift && key >= u'a' && key <= u'z' ? char16_t(key - u'a' + u'A') : key, 0};
            const char16_t* label = Label(key) ? Label(key) : letter;
            // The held Shift key's text colour is switched for this key only and then restored.
            if (held) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            DrawTextW(dc, label, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (held) SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            column += span - 1;
        }
    SelectObject(dc, old);
    DeleteObject(font);
}

bool InputPanelTakesStylus(bool down, POINT at) {
    if (!InputPanelUp()) return false;
    RECT panel = PanelRect();
    if (at.y < panel.top || at.y >= panel.bottom || at.x < panel.left || at.x >= panel.right) return false;
    if (!down) return true;  // moves and lifts on the panel end there
    // Taps in that remainder are clamped to the last row or column.
    int row = std::min(kRows - 1, int(at.y - panel.top) / (InputPanelHeight() / kRows));
    int column = std::min(kColumns - 1, int(at.x - panel.left) / (int(panel.right - panel.left) / kColumns));
    char16_t key = kKeys[row][column];
    switch (key) {
    case kShift:
        g_shift = !g_shift.load();
        ScreenChanged();
        return true;
    case kBackspace:
    case kEnter: {
        UINT virtualKey = key == kBackspace ? VK_BACK : VK_RETURN;
        // Backspace and Enter go in as a key down followed by a key up.
        PushInput(RawInput{InputKind::KeyDown, 0, 0, virtualKey});
        PushInput(RawInput{InputKind::KeyUp, 0, 0, virtualKey});
        return true;
    }
    default:
        // Any other key ends the latch, but only letters change: a digit typed after Shift clears
        // it and is typed as is.
        if (g_shift.exchange(false)) {
            if (key >= u'a' && key <= u'z') key = char16_t(key - u'a' + u'A');
            ScreenChanged();
        }
        PushInput(RawInput{InputKind::Character, 0, 0, key});
        return true;
    }
}

void ResetInputPanel() { g_shift = false; }

}  // namespace platform::ui
