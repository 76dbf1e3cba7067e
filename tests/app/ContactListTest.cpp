/*
 * Drives the contact list control through its row model, keys, taps, unread marking and painting,
 * using fake groups and items on a simulated device. SetUp builds three groups (Friends holding
 * Bob, Anna and Carl; Work holding Dora; Empty) plus one temporary item, and most tests call Show
 * to create the control and load that list before checking GetRows, host callbacks or screen
 * pixels. RecordingHost keeps every callback in arrival order, so tests read the last one. Rows
 * turns the row model into short strings (groups in brackets, headers between dashes, unread items
 * with a trailing star), so a whole layout compares as one vector.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CContactListCtrl.h"
#include "imbridge/CDrawInfo.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"
#include "tests/support/GoldenImage.h"

namespace {

// A contact as the list sees it: it draws its name and a dot showing
// whether it is online, and sorts by name.
class FakeItem : public CCLItem {
public:
    // online defaults to false, so only items built with true, or whose m_online a test changes,
    // report themselves online.
    FakeItem(const char16_t* name, bool online = false) : m_name(name), m_online(online) {}
    void Draw(CDrawInfo& info) override {
        // Same fill colours as FakeGroup, so selected and unselected rows differ only in shade in
        // the reference pictures.
        HBRUSH brush = CreateSolidBrush(info.bSelected ? RGB(0xC4, 0xC4, 0xFF) : RGB(0xE0, 0xE0, 0xFF));
        FillRect(info.hDC, &info.rcItem, brush);
        DeleteObject(brush);
        if (info.bDrawIcon) {
            // An 8x8 square at (6,5)-(14,13) inside the row, drawn only when the control sets
            // bDrawIcon, which lets the control leave it off an unread row.
            RECT dot{info.rcItem.left + 6, info.rcItem.top + 5, info.rcItem.left + 14, info.rcItem.top + 13};
            HBRUSH mark = CreateSolidBrush(m_online ? RGB(0, 160, 0) : RGB(128, 128, 128));
            FillRect(info.hDC, &dot, mark);
            DeleteObject(mark);
        }
        // The font is built from the control's font settings on every draw, then deselected and
        // deleted, so no GDI object outlives the call.
        HFONT font = CreateFontW(info.fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, info.fontName);
        HGDIOBJ old = SelectObject(info.hDC, font);
        SetBkMode(info.hDC, TRANSPARENT);
        RECT text = info.rcItem;
        // Text starts 24 pixels in, clear of the status dot.
        text.left += 24;
        DrawTextW(info.hDC, m_name, m_name.GetLength(), &text, DT_VCENTER | DT_SINGLELINE);
        SelectObject(info.hDC, old);
        DeleteObject(font);
        // Counts paints; the DropAll test uses it to prove that an item loaded afterwards is
        // actually drawn.
        ++m_draws;
    }
    CMenuInfo GetMenu() const override { return CMenuInfo(); }
    // Returns the field directly, so a test can change m_online and then tell the control
    // (ContactOnline) to rebuild.
    int IsOnline() override { return m_online; }
    CProtocol* GetProtocol() override { return nullptr; }
    // ID and name are the same string, so items that share a name also share an ID.
    CString GetID() override { return m_name; }
    CString GetName() override { return m_name; }
    void SendText(CString) override {}
    // Strict less-than on names: for two items with equal names it is false both ways, which
    // EqualContactsKeepTheirOrder relies on to check that sorting keeps insertion order.
    int IsLess(CCLItem* other) override { return m_name < other->GetName(); }

    CString m_name;
    bool m_online;
    int m_draws = 0;
};

class FakeGroup : public CCLGroup {
public:
    // The name goes to the CCLGroup constructor; SetUp fills the group through push_back.
    explicit FakeGroup(const char16_t* name) : CCLGroup(CString(name)) {}
    void Draw(CDrawInfo& info) override {
        HBRUSH brush = CreateSolidBrush(info.bSelected ? RGB(0xC4, 0xC4, 0xFF) : RGB(0xE0, 0xE0, 0xFF));
        FillRect(info.hDC, &info.rcItem, brush);
        DeleteObject(brush);
        // Bold, centred blue text, so group rows stand apart from item rows in the reference
        // pictures.
        HFONT font = CreateFontW(info.fontHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, info.fontName);
        HGDIOBJ old = SelectObject(info.hDC, font);
        SetBkMode(info.hDC, TRANSPARENT);
        SetTextColor(info.hDC, RGB(0x40, 0x40, 0xFF));
        RECT text = info.rcItem;
        DrawTextW(info.hDC, m_name, m_name.GetLength(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(info.hDC, old);
        DeleteObject(font);
    }
    CMenuInfo GetMenu() const override { return CMenuInfo(); }
};

// One recorded host callback; point is filled only for Menu and left zeroed for the other kinds.
struct HostCall {
    enum Kind { Selection, Chat, Menu } kind;
    CItemInterface* entry;
    POINT point;
};

class RecordingHost : public IContactListHost {
public:
    // Each override appends to calls, so calls.back() is the control's most recent callback.
    void OnSelectionChanged(CItemInterface* entry) override { calls.push_back({HostCall::Selection, entry, {}}); }
    void OnOpenChat(CCLItem* item) override { calls.push_back({HostCall::Chat, item, {}}); }
    void OnEntryMenu(CItemInterface* entry, POINT point) override { calls.push_back({HostCall::Menu, entry, point}); }
    std::vector<HostCall> calls;
};

// The parent window only hosts the control, so every message goes to DefWindowProcW.
LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

class ContactList : public ::testing::Test {
protected:
    // DeviceReset runs before any window is made. The parent is 240x268 at (0,26), the same size
    // as the control rect in Show.
    void SetUp() override {
        DeviceReset();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Plain;
        windowClass.lpszClassName = u"ListParent";
        RegisterClassW(&windowClass);
        m_parent = CreateWindowExW(0, u"ListParent", u"Zavo", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                                   nullptr);
        m_resources = GetModuleHandleW(u"ZavoApp.dll");
        // SetFont works before Create; RowHeightFollowsTheFont never creates the window.
        m_control.SetFont(CString(u"Tahoma"), -12);
        // Friends gets its items in the order Bob, Anna, Carl, so any alphabetical order seen in
        // Rows comes from the control's sort, not from insertion.
        m_list.push_back(&m_friends);
        m_list.push_back(&m_work);
        m_list.push_back(&m_empty);
        m_friends.push_back(&m_bob);
        m_friends.push_back(&m_anna);
        m_friends.push_back(&m_carl);
        m_work.push_back(&m_dora);
        // The stranger sits in m_tempItems rather than in a group; it appears after the "-1  -"
        // header at the end of every layout.
        m_list.m_tempItems.push_back(&m_stranger);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the control holds none of the items
        // when they go.
        m_control.DropAll();
        if (IsWindow(m_parent)) DestroyWindow(m_parent);
        DeviceRunUntilIdle();
    }
    // The list loads with a null first argument; running the device until idle lets the first
    // paint finish before tests read pixels.
    void Show() {
        RECT rect{0, 0, 240, 268};
        ASSERT_NE(m_control.Create(WS_VISIBLE | WS_VSCROLL, rect, m_parent, m_resources, &m_host), nullptr);
        m_control.Load(nullptr, &m_list);
        DeviceRunUntilIdle();
    }
    // With Bob unread in Friends, for example, the result starts "[Friends]", "Bob*".
    std::vector<std::u16string> Rows() {
        std::vector<std::u16string> rows;
        for (const auto& row : m_control.GetRows()) {
            std::u16string text;
            if (row.kind == CContactListCtrl::RowKind::Group)
                text = u"[" + std::u16string(static_cast<CCLGroup*>(row.entry)->GetName()) + u"]";
            else if (row.kind == CContactListCtrl::RowKind::Header)
                text = u"-" + std::u16string(static_cast<CCLStatusItem*>(row.entry)->GetCaption()) + u"-";
            else
                text = std::u16string(static_cast<CCLItem*>(row.entry)->GetName()) + (row.unread ? u"*" : u"");
            rows.push_back(text);
        }
        return rows;
    }
    // The device helpers work in screen coordinates, so control-relative positions are offset by
    // the client origin.
    POINT Origin() {
        POINT origin{0, 0};
        ClientToScreen(m_control.GetWindow(), &origin);
        return origin;
    }
    COLORREF Pixel(int x, int y) {
        POINT origin = Origin();
        return DeviceGetPixel(origin.x + x, origin.y + y);
    }
    // Saves the whole screen to a temporary PNG once, reloads it and crops a strip 240 wide and
    // height tall at the control's origin. With the origin at y 26 and height 160, the screen must
    // be at least 186 rows tall, or the ASSERT_LE fails.
    void ExpectMatchesGolden(const std::string& name, int height) {
        DeviceRunUntilIdle();
        POINT origin = Origin();
        // The screen composed once, not once per pixel.
        std::string screenPath = ::testing::TempDir() + "contactlist_screen.png";
        ASSERT_TRUE(DeviceSaveScreen(screenPath.c_str(), FALSE));
        std::vector<DWORD> screen;
        int screenWidth = 0, screenHeight = 0;
        ASSERT_TRUE(DeviceLoadPng(screenPath.c_str(), screen, screenWidth, screenHeight));
        std::remove(screenPath.c_str());
        ASSERT_LE(origin.y + height, screenHeight);
        std::vector<DWORD> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 240; ++x)
                pixels.push_back(0xFF000000u | screen[size_t(origin.y + y) * size_t(screenWidth) + size_t(origin.x + x)]);
        ExpectPixelsMatchGolden(pixels, 240, height, "tests/app/golden", name);
    }

    // Members are destroyed in reverse order, so the items and groups go before m_control, and
    // m_host outlives it.
    HWND m_parent = nullptr;
    HINSTANCE m_resources = nullptr;
    RecordingHost m_host;
    CContactListCtrl m_control;
    CContactList m_list;
    FakeGroup m_friends{u"Friends"}, m_work{u"Work"}, m_empty{u"Empty"};
    FakeItem m_anna{u"Anna"}, m_bob{u"Bob"}, m_carl{u"Carl"}, m_dora{u"Dora"}, m_stranger{u"555"};
};

using Names = std::vector<std::u16string>;

}  // namespace

// Bob is shown first in Friends after ContactOnline, ahead of Anna and Carl. Hiding offline
// contacts drops Work and the offline Friends. Without groups, the rows become the Online header
// with count 1, Bob, the NotOnList header and 555.
TEST_F(ContactList, RowModelForEveryLayout) {
    Show();
    m_control.ContactOnline(&m_bob);
    // The Empty group produces no row, even while offline contacts are shown.
    EXPECT_EQ(Rows(), (Names{u"[Friends]", u"Bob", u"Anna", u"Carl", u"[Work]", u"Dora", u"-1  -", u"555"}));
    m_control.SetHideOffline(true);  // Work has only offline members: not shown
    EXPECT_EQ(Rows(), (Names{u"[Friends]", u"Bob", u"-1  -", u"555"}));
    m_control.SetShowGroups(false);
    // Without a language library the headers show their counts alone.
    EXPECT_EQ(Rows(), (Names{u"-1  -", u"Bob", u"-1  -", u"555"}));
    auto rows = m_control.GetRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(static_cast<CCLStatusItem*>(rows[0].entry)->GetKind(), CCLStatusItem::Kind::Online);
    EXPECT_EQ(rows[1].entry, &m_bob);
    EXPECT_EQ(static_cast<CCLStatusItem*>(rows[2].entry)->GetKind(), CCLStatusItem::Kind::NotOnList);
    m_control.SetHideOffline(false);
    rows = m_control.GetRows();
    std::vector<CItemInterface*> entries;
    for (const auto& row : rows) entries.push_back(row.entry);
    // Eight entries: Online header, Bob, Offline header, Anna, Carl, Dora, NotOnList header, 555.
    // Offline contacts from both groups merge into one name-sorted run.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(static_cast<CCLStatusItem*>(entries[2])->GetKind(), CCLStatusItem::Kind::Offline);
    EXPECT_EQ((std::vector<CItemInterface*>(entries.begin() + 3, entries.begin() + 6)),
              (std::vector<CItemInterface*>{&m_anna, &m_carl, &m_dora}));
}

// With every group empty and no temporary items, two rows still remain; the second is the Offline
// header with count 0. SetShowGroups before Show also shows that layout options hold across
// Create.
TEST_F(ContactList, OfflineHeaderShowsEvenWithNoOfflineContacts) {
    m_friends.clear();
    m_work.clear();
    m_list.m_tempItems.clear();
    m_control.SetShowGroups(false);
    Show();
    auto rows = m_control.GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(static_cast<CCLStatusItem*>(rows[1].entry)->GetKind(), CCLStatusItem::Kind::Offline);
    EXPECT_EQ(static_cast<CCLStatusItem*>(rows[1].entry)->GetCount(), 0u);
}

// Rows are [Friends], Anna, Bob, Carl, [Work], then the four Work items, so indexes 5 to 8 are
// exactly Work's members. Aaron sorts first; the three "Same" items keep the order they were
// pushed in.
TEST_F(ContactList, EqualContactsKeepTheirOrder) {
    FakeItem first{u"Same"}, second{u"Same"}, third{u"Same"}, early{u"Aaron"};
    m_work.clear();
    for (CCLItem* item : std::initializer_list<CCLItem*>{&first, &second, &third, &early}) m_work.push_back(item);
    Show();
    auto rows = m_control.GetRows();
    std::vector<CItemInterface*> work;
    for (size_t i = 5; i < 9; ++i) work.push_back(rows[i].entry);
    EXPECT_EQ(work, (std::vector<CItemInterface*>{&early, &first, &second, &third}));
}

// MarkUnread lifts offline Carl to the top of Friends with a star. A later ContactOnline for an
// unread contact leaves it where it is.
TEST_F(ContactList, UnreadMovesToTheTopBlinksAndReturns) {
    Show();
    m_control.MarkUnread(&m_carl);  // offline, yet shown first with the online ones
    EXPECT_EQ(Rows(), (Names{u"[Friends]", u"Carl*", u"Anna", u"Bob", u"[Work]", u"Dora", u"-1  -", u"555"}));
    m_control.ContactOnline(&m_carl);  // an unread contact stays where it is
    EXPECT_EQ(Rows()[1], u"Carl*");
    m_carl.m_online = false;

    // The unread row has no status dot; the message icon blinks at (4, y + 1).
    int y = m_control.GetRowHeight();
    DeviceRunUntilIdle();
    COLORREF before = Pixel(10, y + 8);
    DeviceAdvanceTime(CContactListCtrl::kBlinkMilliseconds);
    DeviceRunUntilIdle();
    COLORREF lit = Pixel(10, y + 8);
    DeviceAdvanceTime(CContactListCtrl::kBlinkMilliseconds);
    DeviceRunUntilIdle();
    EXPECT_NE(before, lit);
    EXPECT_EQ(Pixel(10, y + 8), before);

    // Once cleared, Carl drops back to its alphabetical place among the offline Friends.
    m_control.ClearUnread(&m_carl);
    EXPECT_EQ(Rows(), (Names{u"[Friends]", u"Anna", u"Bob", u"Carl", u"[Work]", u"Dora", u"-1  -", u"555"}));
    // An unread temporary item stays in its own section at the end. Carl was cleared, so GetUnread
    // holds only the stranger.
    m_control.MarkUnread(&m_stranger);
    EXPECT_EQ(Rows().back(), u"555*");
    EXPECT_EQ(m_control.GetUnread(), (std::vector<CCLItem*>{&m_stranger}));
}

TEST_F(ContactList, KeysMoveTheSelectionAndOpenChatsAndGroups) {
    Show();
    SetFocus(m_control.GetWindow());
    // Clears earlier callbacks so that only those caused by the keys below are checked.
    m_host.calls.clear();
    // One Down selects Anna, row 1, and the host receives a Selection call with that entry.
    DeviceKey(VK_DOWN);
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedEntry(), &m_anna);
    ASSERT_FALSE(m_host.calls.empty());
    EXPECT_EQ(m_host.calls.back().kind, HostCall::Selection);
    EXPECT_EQ(m_host.calls.back().entry, &m_anna);
    DeviceKey(VK_RETURN);
    DeviceRunUntilIdle();
    EXPECT_EQ(m_host.calls.back().kind, HostCall::Chat);
    EXPECT_EQ(m_host.calls.back().entry, &m_anna);

    DeviceKey(VK_UP);
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedEntry(), &m_friends);
    DeviceKey(VK_LEFT);  // collapse
    DeviceRunUntilIdle();
    EXPECT_EQ(Rows(), (Names{u"[Friends]", u"[Work]", u"Dora", u"-1  -", u"555"}));
    DeviceKey(VK_RETURN);  // toggles back open
    DeviceRunUntilIdle();
    EXPECT_EQ(Rows().size(), 8u);
    // Left then Right leaves the group open again, so all eight rows are back.
    DeviceKey(VK_LEFT);
    DeviceKey(VK_RIGHT);
    DeviceRunUntilIdle();
    EXPECT_EQ(Rows().size(), 8u);
    DeviceKey(VK_UP);  // already at the top
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedRow(), 0);
    // Twenty Downs stop at the last row, 7, instead of wrapping or running past it.
    for (int i = 0; i < 20; ++i) DeviceKey(VK_DOWN);
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedRow(), 7);  // the last row
}

// A tap at origin.y + k * row + 3 hits row k: row 5 is Dora, row 2 is Bob and row 6 is the "-1  -"
// header. Tap-and-hold reports the screen point it was given. Tapping a header or below the eight
// rows leaves no entry selected.
TEST_F(ContactList, TapsSelectAndHoldOpensTheEntrysMenu) {
    Show();
    POINT origin = Origin();
    int row = m_control.GetRowHeight();
    DeviceTap(origin.x + 100, origin.y + 5 * row + 3);  // Dora
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedEntry(), &m_dora);
    DeviceTapAndHold(origin.x + 100, origin.y + 2 * row + 3);  // Bob
    DeviceRunUntilIdle();
    ASSERT_FALSE(m_host.calls.empty());
    EXPECT_EQ(m_host.calls.back().kind, HostCall::Menu);
    EXPECT_EQ(m_host.calls.back().entry, &m_bob);
    EXPECT_EQ(m_host.calls.back().point.y, origin.y + 2 * row + 3);
    DeviceTap(origin.x + 100, origin.y + 6 * row + 3);  // a section header: no entry
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedEntry(), nullptr);
    DeviceTap(origin.x + 100, origin.y + 200);  // past the rows
    DeviceRunUntilIdle();
    EXPECT_EQ(m_control.GetSelectedEntry(), nullptr);
}

// Bob, at row 2, is removed from his group before the control is told. The selection keeps index
// 2, which now holds Carl. Deleting an unread contact also drops it from GetUnread and from every
// row.
TEST_F(ContactList, DeletingTheSelectedContactKeepsTheIndex) {
    Show();
    m_control.Select(2);
    ASSERT_EQ(m_control.GetSelectedEntry(), &m_bob);
    m_friends.remove(&m_bob);
    m_control.ContactDeleted(&m_bob);
    EXPECT_EQ(m_control.GetSelectedRow(), 2);
    EXPECT_EQ(m_control.GetSelectedEntry(), &m_carl);
    m_control.MarkUnread(&m_anna);
    m_friends.remove(&m_anna);
    m_control.ContactDeleted(&m_anna);
    EXPECT_TRUE(m_control.GetUnread().empty());
    for (const auto& shown : m_control.GetRows()) EXPECT_NE(shown.entry, &m_anna);
}

// After a session ends the engine frees every item: nothing may be kept.
TEST_F(ContactList, DropAllForgetsEveryItemAndLoadRebuildsFromTheLiveList) {
    // DropAll clears the unread list and leaves at most one row. Painting afterwards must not
    // touch the old items.
    Show();
    m_control.MarkUnread(&m_dora);
    m_control.DropAll();
    EXPECT_TRUE(m_control.GetUnread().empty());
    EXPECT_TRUE(m_control.GetRows().size() <= 1u);
    DeviceRunUntilIdle();  // paints nothing of the old items

    // A new session: a new list with new items, contacts filed by presence.
    CContactList fresh;
    FakeGroup group{u"New"};
    FakeItem online{u"Online", true};
    group.push_back(&online);
    fresh.push_back(&group);
    // Loading a new list rebuilds the rows from it alone, and its online item is painted.
    m_control.Load(nullptr, &fresh);
    EXPECT_EQ(Rows(), (Names{u"[New]", u"Online"}));
    DeviceRunUntilIdle();
    EXPECT_GT(online.m_draws, 0);
    m_control.DropAll();
}

// A -9 font gives 18-pixel rows; a -20 font gives taller ones. This works without Show.
TEST_F(ContactList, RowHeightFollowsTheFont) {
    m_control.SetFont(CString(u"Tahoma"), -9);
    EXPECT_EQ(m_control.GetRowHeight(), 18);
    m_control.SetFont(CString(u"Tahoma"), -20);
    EXPECT_GT(m_control.GetRowHeight(), 18);
}

// Bob online and row 0 (the Friends group) selected give the first picture. The unread picture is
// taken after one blink period. The last picture shows the flat header layout with offline
// contacts hidden.
TEST_F(ContactList, ReferencePictures) {
    Show();
    m_bob.m_online = true;
    m_control.ContactOnline(&m_bob);
    m_control.Select(0);
    ExpectMatchesGolden("contactlist_groups", 160);
    m_control.MarkUnread(&m_dora);
    DeviceAdvanceTime(CContactListCtrl::kBlinkMilliseconds);
    ExpectMatchesGolden("contactlist_unread", 160);
    m_control.ClearUnread(&m_dora);
    m_control.SetShowGroups(false);
    m_control.SetHideOffline(true);
    ExpectMatchesGolden("contactlist_headers_offline_hidden", 160);
}
