// The full-screen list menu driven as a user would: taps on rows, the
// arrows, the soft keys, Enter and the back key; what the owner receives
// and what the screen shows.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "controls/CListMenu.h"
#include "controls/CMenuStack.h"
#include "core/CLocalizationManager.h"
#include "tests/support/TempFolder.h"

namespace {

// These are the command ids that KeyCaption looks up on the dialog's soft-key bar.
constexpr UINT kSelect = 40002, kBack = 40001;

// An owner that records the ids it is given and may close the menu.
class RecordingMenu : public CListMenu {
public:
    // Records the ids given to OnSelect, in the order they were chosen.
    std::vector<unsigned int> chosen;
    // When set, OnSelect closes the menu from inside the callback.
    bool closeOnSelect = false;
    using CListMenu::Back;

protected:
    // Runs for each chosen entry, after checking that the item names this menu as its owner.
    void OnSelect(CListMenuItem* item) override {
        EXPECT_EQ(item->m_owner, this);
        chosen.push_back(item->m_id);
        if (closeOnSelect) Close();
    }
};

// One step a modal idle moment: look at the menu, then act on it.
using Step = std::function<void(HWND dialog)>;

// The steps run one per idle moment of the modal dialog. `next` is the index of the step to run.
struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    int idleAfterEnd = 0;
};

// The hook is installed with a null context, so RunStep reaches the running script through this
// pointer. Run sets it and TearDown clears it.
Script* g_script = nullptr;

// Runs at every idle moment of the menu's modal loop. Once the steps are used up and the dialog is
// still open, it records a failure and ends the dialog with 99. A hang would be worse, and 99
// differs from the 1 the tests expect.
void RunStep(HWND dialog, void*) {
    Script& script = *g_script;
    if (script.next < script.steps.size()) {
        // `next` is incremented before the step's body runs, so a step that closes the menu still
        // counts as run.
        script.steps[script.next++](dialog);
        return;
    }
    // The script is done but the menu still shows: fail rather than hang.
    ADD_FAILURE() << "the menu stayed open after the last step";
    EndDialog(dialog, 99);
}

int SelectedRow(HWND list) {
    // Starting from -1 with LVNI_SELECTED, this returns the first selected row, or -1 when none is
    // selected.
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The centre of row `row` of `list`, in screen coordinates.
POINT RowCentre(HWND list, int row) {
    RECT rect{};
    // LVM_GETITEMRECT reads the wanted part from rect.left on input; LVIR_BOUNDS asks for the
    // whole row.
    rect.left = LVIR_BOUNDS;
    EXPECT_TRUE(SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)));
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(list, &at);
    return at;
}

std::u16string KeyCaption(HWND bar, UINT command) {
    // The buffer starts zeroed, so a command with no button yields an empty caption.
    WCHAR text[64] = {};
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 64;
    SendMessageW(bar, TB_GETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
    return text;
}

// The fixture keeps the focus in an edit field of a visible main window. Tests can then check that
// the focus comes back to the field after the menu closes.
class ListMenuTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"ListMenuTestMain";
        RegisterClassW(&windowClass);
        m_main = CreateWindowExW(0, u"ListMenuTestMain", u"main", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(m_main, nullptr);
        m_field = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 4, 4, 100, 20, m_main, nullptr, nullptr,
                                  nullptr);
        SetFocus(m_field);
        DeviceRunUntilIdle();
    }
    void TearDown() override {
        // Both the hook and the script pointer are cleared even when a test stopped midway. A
        // later modal loop then never runs steps from a Script that has gone.
        DeviceSetModalIdleHook(nullptr, nullptr);
        g_script = nullptr;
        DestroyWindow(m_main);
        DeviceTest::TearDown();
    }

    // Shows `menu` and runs `steps`, one per idle moment of its dialog.
    int Run(CListMenu& menu, std::vector<Step> steps) {
        // The script is installed before Show, because Show blocks in the dialog's modal loop, and
        // the steps run from the hook while it waits.
        m_script = Script{std::move(steps)};
        g_script = &m_script;
        DeviceSetModalIdleHook(RunStep, nullptr);
        int result = menu.Show(m_main);
        DeviceSetModalIdleHook(nullptr, nullptr);
        // Steps left over mean the menu closed earlier than the script expected.
        EXPECT_EQ(m_script.next, m_script.steps.size()) << "the menu closed before the script ended";
        return result;
    }

    // Root: Status (leaf 11), Chat (submenu: Font 21, Send keys 22), Sound (13, checked).
    void Fill(RecordingMenu& menu) {
        menu.AddItem(CString(u"Status"), 11);
        std::list<CListMenu::CListMenuItem*> chat{new CListMenu::CListMenuItem(CString(u"Font"), 21),
                                                  new CListMenu::CListMenuItem(CString(u"Send keys"), 22)};
        // AddPopupItem leaves `chat` empty and returns non-null when the submenu is added.
        ASSERT_NE(menu.AddPopupItem(CString(u"Chat"), chat), nullptr);
        EXPECT_TRUE(chat.empty());
        menu.AddItem(CString(u"Sound"), 13, nullptr, true);
    }

    HWND m_main = nullptr;
    HWND m_field = nullptr;
    Script m_script;
};

}  // namespace

TEST_F(ListMenuTest, OpensFullScreenWithTheRootListAndSoftKeysAndGivesTheFocusBack) {
    RecordingMenu menu;
    Fill(menu);
    // The number of bars before showing is recorded so that the test can check the dialog pushes
    // exactly one bar and removes it again on close.
    size_t barsBefore = CMenuStack::m_aMenus.size();
    HWND shownBar = nullptr;
    int result = Run(menu, {[&](HWND dialog) {
                                EXPECT_EQ(menu.GetHWND(), dialog);
                                RECT work{}, window{};
                                SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
                                GetWindowRect(dialog, &window);
                                EXPECT_EQ(window.top, work.top);
                                EXPECT_EQ(window.bottom, work.bottom);
                                // The dialog spans the work area's full height and width.
                                EXPECT_EQ(window.right - window.left, work.right - work.left);
                                HWND list = menu.GetTopList();
                                ASSERT_EQ(list, GetDlgItem(dialog, 1001));
                                EXPECT_EQ(GetFocus(), list);
                                // Only the three root entries are listed, not Chat's children, and
                                // the first row starts selected.
                                EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
                                EXPECT_EQ(SelectedRow(list), 0);
                                RECT client{}, listRect{};
                                GetClientRect(dialog, &client);
                                GetClientRect(list, &listRect);
                                EXPECT_EQ(listRect.right, client.right);
                                EXPECT_EQ(listRect.bottom, client.bottom);
                                // The single column is as wide as the list, which fills the
                                // dialog's client area.
                                EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), listRect.right);
                                // The bar is the dialog's, pushed on the stack of bars.
                                shownBar = SHFindMenuBar(dialog);
                                ASSERT_NE(shownBar, nullptr);
                                ASSERT_EQ(CMenuStack::m_aMenus.size(), barsBefore + 1);
                                EXPECT_EQ(CMenuStack::m_aMenus.back(), shownBar);
                                EXPECT_TRUE(IsWindowVisible(shownBar));
                                // The back key on the root list closes the dialog and ends Show.
                                DeviceKey(VK_TBACK);
                            }});
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(menu.chosen.empty());
    // Closing clears the menu's window handle, gives the focus back to the field, and pops and
    // destroys the dialog's bar.
    EXPECT_EQ(menu.GetHWND(), nullptr);
    EXPECT_EQ(GetFocus(), m_field);
    EXPECT_EQ(CMenuStack::m_aMenus.size(), barsBefore);
    EXPECT_FALSE(IsWindow(shownBar));
}

// Each way of choosing and going back, from the first idle moment on.
TEST_F(ListMenuTest, TapsKeysAndSoftKeysChooseEntriesAndWalkSubmenus) {
    // Each helper returns a step. `key` presses one key; `tapRow` taps the centre of a row in
    // whichever list is showing.
    auto key = [](UINT k) { return [k](HWND) { DeviceKey(k); }; };
    auto tapRow = [](int row) {
        return [row](HWND dialog) {
            HWND list = nullptr;
            // The list showing: the last visible list-view child.
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (IsWindowVisible(child)) list = child;
            ASSERT_NE(list, nullptr);
            POINT at = RowCentre(list, row);
            DeviceTap(at.x, at.y);
        };
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<unsigned int> chosen;
    };
    // Trace of "arrows then the Select soft key": two downs move from Status to Sound (13), F1
    // chooses it and the menu stays open, and F2 closes the menu. A tap or F1 on Chat opens its
    // list rather than choosing it. In the submenu case, down moves to Send keys (22) and the two
    // backs leave the submenu and then the root.
    std::vector<Case> cases = {
        {"a tap on a row chooses it at once", {tapRow(2), key(VK_TBACK)}, {13}},
        {"arrows then the Select soft key", {key(VK_DOWN), key(VK_DOWN), key(VK_F1), key(VK_F2)}, {13}},
        {"Enter chooses the selected row", {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN), key(VK_TBACK)}, {13}},
        {"Select twice chooses twice; the menu stays open", {key(VK_F1), key(VK_F1), key(VK_F2)}, {11, 11}},
        {"a submenu opens its children; Select chooses a child",
         {tapRow(1), key(VK_DOWN), key(VK_F1), key(VK_TBACK), key(VK_TBACK)},
         {22}},
        {"back from a submenu returns to the parent list", {key(VK_DOWN), key(VK_F1), key(VK_F2), key(VK_UP), key(VK_F1), key(VK_F2)}, {11}},
        {"the back key on the root closes at once", {key(VK_TBACK)}, {}},
        {"the Back soft key on the root closes at once", {key(VK_F2)}, {}},
        {"a tap on the Back soft key closes", {[](HWND) { DeviceTap(200, 308); }}, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMenu menu;
        Fill(menu);
        // Each case's last step must close the menu, and Show must return 1.
        EXPECT_EQ(Run(menu, std::move(c.steps)), 1);
        EXPECT_EQ(menu.chosen, c.chosen);
        EXPECT_EQ(GetFocus(), m_field);
    }
}

TEST_F(ListMenuTest, BackFromASubmenuKeepsTheParentSelectionAndItsOwnList) {
    RecordingMenu menu;
    Fill(menu);
    HWND root = nullptr, sub = nullptr;
    Run(menu, {[&](HWND) {
                   root = menu.GetTopList();
                   DeviceKey(VK_DOWN);
                   // Down reaches Chat and Enter opens its list.
                   DeviceKey(VK_RETURN);
               },
               [&](HWND dialog) {
                   sub = menu.GetTopList();
                   // The submenu is a separate list, created as a child of the dialog. It takes
                   // the focus and shows its two children, the first one selected, while the root
                   // list is hidden.
                   ASSERT_NE(sub, root);
                   EXPECT_EQ(GetParent(sub), dialog);
                   EXPECT_FALSE(IsWindowVisible(root));
                   EXPECT_TRUE(IsWindowVisible(sub));
                   EXPECT_EQ(GetFocus(), sub);
                   EXPECT_EQ(SendMessageW(sub, LVM_GETITEMCOUNT, 0, 0), 2);
                   EXPECT_EQ(SelectedRow(sub), 0);
                   RECT client{}, listRect{};
                   GetClientRect(dialog, &client);
                   GetClientRect(sub, &listRect);
                   EXPECT_EQ(listRect.right, client.right);
                   DeviceKey(VK_TBACK);
               },
               [&](HWND) {
                   // Going back destroys the submenu list and shows the root list again, with the
                   // focus on it.
                   EXPECT_FALSE(IsWindow(sub));
                   EXPECT_EQ(menu.GetTopList(), root);
                   EXPECT_TRUE(IsWindowVisible(root));
                   EXPECT_EQ(GetFocus(), root);
                   EXPECT_EQ(SelectedRow(root), 1);  // the submenu's own entry
                   // On the root, Back closes the dialog, which ends the run after its third step.
                   menu.Back();                      // the owner may go back too
               }});
    EXPECT_TRUE(menu.chosen.empty());
}

TEST_F(ListMenuTest, OwnerCanCloseFromOnSelectAndShowAgain) {
    RecordingMenu menu;
    Fill(menu);
    menu.closeOnSelect = true;
    // F1 chooses Status (11), and OnSelect closes the menu at once.
    EXPECT_EQ(Run(menu, {[](HWND) { DeviceKey(VK_F1); }}), 1);
    EXPECT_EQ(menu.chosen, (std::vector<unsigned int>{11}));
    // Again: the dialog starts afresh at the first row of the root.
    EXPECT_EQ(Run(menu, {[](HWND) { DeviceKey(VK_DOWN); },
                         [&](HWND) {
                             EXPECT_FALSE(menu.RemoveAll());  // not while it shows
                             DeviceKey(VK_F1);
                         },
                         [](HWND) { DeviceKey(VK_F1); }}),
              1);
    EXPECT_EQ(menu.chosen, (std::vector<unsigned int>{11, 21}));
    // Once the menu no longer shows, RemoveAll succeeds and leaves no items.
    EXPECT_TRUE(menu.RemoveAll());
    EXPECT_TRUE(menu.GetItems().empty());
}

TEST_F(ListMenuTest, AnEmptyMenuChoosesNothingAndAnEmptySubmenuIsNotAdded) {
    RecordingMenu menu;
    std::list<CListMenu::CListMenuItem*> none;
    // An empty child list adds no submenu and returns nullptr.
    EXPECT_EQ(menu.AddPopupItem(CString(u"Nothing"), none), nullptr);
    EXPECT_TRUE(menu.GetItems().empty());
    // With no rows, F1 and Return choose nothing; F2 closes.
    EXPECT_EQ(Run(menu, {[](HWND) { DeviceKey(VK_F1); }, [](HWND) { DeviceKey(VK_RETURN); },
                         [](HWND) { DeviceKey(VK_F2); }}),
              1);
    EXPECT_TRUE(menu.chosen.empty());
}

TEST_F(ListMenuTest, SoftKeysReadTheLanguageStringsElseBasekitsOwn) {
    struct Case {
        const char16_t* language;  // null: no language library loaded
        std::u16string select, back;
    };
    const Case cases[] = {{nullptr, u"Select", u"Back"}, {u"Russian", u"Выбрать", u"Назад"}};
    for (const Case& c : cases) {
        // Each case gets its own home folder, so a language library copied for one case does not
        // stay for the next.
        TempFolder home(TempFolder::Home::Set);
        if (c.language) {
            // Each UTF-16 unit is narrowed to char, which keeps an ASCII name such as "Russian"
            // unchanged.
            std::string name(c.language, c.language + std::char_traits<char16_t>::length(c.language));
            std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li" / name;
            std::filesystem::path target = std::filesystem::path(home.Path()) / "Li" / name;
            std::filesystem::create_directories(target);
            // The built language library is copied into the home folder's Li/<name> directory
            // before Init is called with that language.
            std::filesystem::copy_file(built / ("lib" + name + ".so"), target / ("lib" + name + ".so"));
            CLocalizationManager::Init(CString(c.language));
        }
        RecordingMenu menu;
        Fill(menu);
        Run(menu, {[&](HWND dialog) {
            HWND bar = SHFindMenuBar(dialog);
            EXPECT_EQ(KeyCaption(bar, kSelect), c.select);
            EXPECT_EQ(KeyCaption(bar, kBack), c.back);
            DeviceKey(VK_TBACK);
        }});
        // The language is released after each case, so the next case starts with no language
        // loaded.
        CLocalizationManager::Release();
    }
}

TEST_F(ListMenuTest, RowsShowTheirColoursPicturesCheckMarksAndSubmenuArrows) {
    HMODULE engine = LoadLibraryW(PlatformPath(std::string(ZAVO_TEST_PROGRAM_DIR) + "/Snacwire.dll").c_str());
    ASSERT_NE(engine, nullptr);
    // The rows show an icon taken from this library's resources, so the library stays loaded until
    // the run ends.
    HICON online = LoadIconW(engine, MAKEINTRESOURCEW(109));
    ASSERT_NE(online, nullptr);
    RecordingMenu menu;
    menu.AddItem(CString(u"Online"), 1, online, true);
    menu.AddItem(CString(u"Invisible"), 2, online);
    menu.AddItem(CString(u"Sounds"), 3, nullptr, true);
    std::list<CListMenu::CListMenuItem*> more{new CListMenu::CListMenuItem(CString(u"Inner"), 4)};
    menu.AddPopupItem(CString(u"More"), more);
    menu.AddItem(CString(u"A caption far too long to fit on the row of a small screen"), 5);
    // Down selects row 1, so the checks below see one selected row and one unselected row.
    Run(menu, {[](HWND) { DeviceKey(VK_DOWN); },
               [&](HWND) {
                   HWND list = menu.GetTopList();
                   RECT row{};
                   row.left = LVIR_BOUNDS;
                   SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
                   EXPECT_GE(row.bottom - row.top, 18);
                   // Selected row and plain background in the menu's colours.
                   auto pixelAt = [&](int index) {
                       RECT r{};
                       r.left = LVIR_BOUNDS;
                       SendMessageW(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
                       POINT at{r.right - 3, r.top + 1};
                       ClientToScreen(list, &at);
                       return DeviceGetPixel(at.x, at.y);
                   };
                   // Row 1 is the selected row and row 0 the unselected one. Each is compared at a
                   // point 3 pixels in from its right edge.
                   EXPECT_EQ(pixelAt(1), COLORREF(0xC4FFC4));
                   EXPECT_EQ(pixelAt(0), COLORREF(0xE0FFE0));
                   // The whole screen: title, rows and the two soft keys.
                   SIZE size = DeviceScreenSize();
                   ExpectScreenMatchesGolden(RECT{0, 0, size.cx, size.cy}, "list_menu");
                   DeviceKey(VK_TBACK);
               }});
    // The icon and library are released only after Run returns, because the rows use the icon
    // while the menu shows.
    DestroyIcon(online);
    FreeLibrary(engine);
}

TEST(BasekitResources, ModulesSeeOnlyTheirOwnResourceTable) {
    HMODULE basekit = GetModuleHandleW(u"Basekit.dll");
    ASSERT_NE(basekit, nullptr);
    ASSERT_NE(GetModuleResourceTable(basekit), nullptr);
    WCHAR text[16] = {};
    // LoadStringW returns the length without the terminator: "Select" is 6 units.
    EXPECT_EQ(LoadStringW(basekit, 102, text, 16), 6);
    EXPECT_EQ(std::u16string(text), u"Select");
    // A library linking Basekit, without resources of its own, and this
    // test program: neither is handed Basekit's table.
    HMODULE sockets = LoadLibraryW(PlatformPath(std::string(ZAVO_TEST_PROGRAM_DIR) + "/Sockkit.dll").c_str());
    ASSERT_NE(sockets, nullptr);
    // The resources function is reachable from Sockkit through its dependencies. Even so, Sockkit
    // gets no table, and loading string 102 from it returns 0.
    EXPECT_NE(GetProcAddressW(sockets, ZAVO_RESOURCES_FUNCTION), nullptr);  // found among its dependencies
    EXPECT_EQ(GetModuleResourceTable(sockets), nullptr);
    EXPECT_EQ(LoadStringW(sockets, 102, text, 16), 0);
    EXPECT_EQ(GetModuleResourceTable(GetModuleHandleW(nullptr)), nullptr);
    // Neither the test program's module nor a null module handle gets Basekit's strings.
    EXPECT_EQ(LoadStringW(nullptr, 102, text, 16), 0);
    FreeLibrary(sockets);
}
