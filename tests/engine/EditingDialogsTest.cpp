// The list-editing dialogs opened from the engine's menus and driven as the
// user would (soft keys, typing, taps, the back key), checked by what
// reaches the test server and what the engine then holds; the texts come
// from the English language library.
#include <functional>
#include <mutex>

#include "platform/Controls.h"
#include "platform/ShellApi.h"
#include "snacwire/AuthorizationDialog.h"
#include "snacwire/PrivacyListPage.h"
#include "snacwire/resources/SnacwireIds.h"
#include "tests/engine/ServerListFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/Hex.h"

using oscar::SsiItem;
using oscar::Writer;

namespace {

// Acts as the user on whatever modal window waits: one step at each moment
// the modal loops have nothing left to do, in order. A step that returns
// false is tried again at the next such moment.
class UserScript {
public:
    using Step = std::function<bool(HWND modal)>;

    // Idle receives this object's address as its context, so the script must stay where it is
    // while the hook is set; copying and assignment are deleted below.
    explicit UserScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
        DeviceSetModalIdleHook(&UserScript::Idle, this);
    }
    // Clearing the hook here keeps later modal loops from calling steps whose captured references
    // point at the test's locals. Each test declares its script after those locals, so the script
    // is destroyed first.
    ~UserScript() { DeviceSetModalIdleHook(nullptr, nullptr); }
    UserScript(const UserScript&) = delete;
    UserScript& operator=(const UserScript&) = delete;

    // Takes the lock because Idle advances m_next from whichever thread runs the modal loop, which
    // need not be the caller's.
    bool Finished() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_next == m_steps.size();
    }
    // Polls at least 2000 times, 5 ms apart, so it gives up after roughly ten seconds. It returns
    // the state at that moment rather than failing by itself.
    bool WaitUntilFinished() {
        for (int i = 0; i < 2000 && !Finished(); ++i) Sleep(5);
        return Finished();
    }

private:
    // The step is copied out under the lock and run without it, so the lock is not held while the
    // step acts (for instance while the step's queued input opens another modal window whose idle
    // turns call back into Idle).
    static void Idle(HWND modal, void* context) {
        auto* self = static_cast<UserScript*>(context);
        Step step;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            // Once every step has run, later idle moments do nothing. A script left with steps
            // unrun therefore shows as not finished.
            if (self->m_next == self->m_steps.size()) return;
            step = self->m_steps[self->m_next];
        }
        // A step that returns false leaves m_next unchanged, so the same step is offered the next
        // modal window that idles. This is how a step waits for a message box or a nested dialog
        // to appear.
        if (!step(modal)) return;
        std::lock_guard<std::mutex> guard(self->m_lock);
        // The index advances only after the step has reported success, so a failed attempt is
        // never counted.
        ++self->m_next;
    }

    std::mutex m_lock;
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

// The buffer starts zeroed, so a window with no text yields an empty string. Text longer than 511
// characters comes back cut short.
std::u16string WindowText(HWND window) {
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::u16string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// False while `expected` is still null, so a step using it cannot match before an earlier step has
// recorded the dialog.
bool IsDialog(HWND modal, HWND expected) { return expected && modal == expected; }

// The left soft key, which these dialogs take as their confirming action.
void PressOk() { DeviceKey(VK_TSOFT1); }
void PressRightKey() { DeviceKey(VK_TSOFT2); }
// Control is held around the A so the edit takes the keystroke as select-all. Text typed next then
// replaces the old contents.
void SelectAll() {
    DeviceKeyDown(VK_CONTROL);
    DeviceKey('A');
    DeviceKeyUp(VK_CONTROL);
}

// A tap at the right end of a control (the up-down's forward arrow).
void TapRightEnd(HWND control) {
    // The rect is in screen coordinates, which is what DeviceTap takes. For a control spanning x
    // 100..180 and y 40..60, the tap lands at (178, 50).
    RECT rect{};
    GetWindowRect(control, &rect);
    DeviceTap(rect.right - 2, (rect.top + rect.bottom) / 2);
}

// The menu entry with `text`; null handler when there is none.
CMenuItemInfo Entry(const CMenuInfo& menu, int text) {
    // The first item whose text equals the localized string is returned. If nothing matches, a
    // default item is returned, which callers test through its handler.
    for (const CMenuItemInfo& item : menu.items)
        if (item.text == CLocalizationManager::GetString(text)) return item;
    return CMenuItemInfo();
}

class EditingDialogTest : public ServerListTest {
protected:
    // Waits until the server has handled what the client sent, and the
    // engine and the program have handled what followed.
    void Settle() { WaitUntilIdle(); }
};

}  // namespace

// Walks the whole add-contact dialog: it is checked as first shown, refused with no number, then
// filled in and accepted, and the result is checked in the engine and on the server.
TEST_F(EditingDialogTest, MainMenuAddsAContactThroughTheDialog) {
    SignIn();
    CMenuItemInfo add = Entry(engine->GetMenu(), IDS_MENU_ADD_CONTACT);
    ASSERT_NE(add.handler, nullptr);
    // Null until the first step records the dialog. Later steps compare each idling window against
    // it to tell the dialog from its message box.
    HWND dialog = nullptr;
    std::vector<DWORD> picture;
    int width = 0, height = 0;
    UserScript user({
        [&](HWND modal) {
            dialog = modal;
            EXPECT_EQ(WindowText(modal), English(IDS_ADDCONTACT_TITLE));
            EXPECT_EQ(ItemText(modal, IDC_ADD_CONTACT_GROUP_LABEL), English(IDS_ADDCONTACT_GROUP));
            EXPECT_EQ(ItemText(modal, IDC_ADD_CONTACT_UIN_LABEL), English(IDS_ADDCONTACT_UIN));
            HWND groups = GetDlgItem(modal, IDC_ADD_CONTACT_GROUPS);
            // Three groups are listed, and the first (Friends) is selected by default.
            EXPECT_EQ(SendMessageW(groups, LB_GETCOUNT, 0, 0), 3);  // in list order
            EXPECT_EQ(SendMessageW(groups, LB_GETCURSEL, 0, 0), 0);
            // The screen is captured while the dialog is up, loaded back into `picture` and the
            // file removed. The golden comparison runs only after the modal loop has returned.
            std::string shot = testing::TempDir() + "/zavo_add_contact.png";
            EXPECT_TRUE(DeviceSaveScreen(shot.c_str(), FALSE));
            EXPECT_TRUE(DeviceLoadPng(shot.c_str(), picture, width, height));
            std::remove(shot.c_str());
            // Confirming with the number field empty is expected to raise the single exclamation
            // box checked after the handler returns.
            PressOk();  // no number yet
            return true;
        },
        [&](HWND modal) {
            // The dialog keeps idling until the box opens; only the box's own loop lets this step
            // run.
            if (modal == dialog) return false;  // the box comes first
            // Return accepts the box's only button, which takes control back to the dialog.
            DeviceKey(VK_RETURN);
            return true;
        },
        [&](HWND modal) {
            if (!IsDialog(modal, dialog)) return false;
            // The typing, Tab and second typing are queued in order. The number goes into the
            // focused field, Tab moves on, and "Dan" lands in the nick field.
            DeviceType(u"444444");
            DeviceKey(VK_TAB);
            DeviceType(u"Dan");
            // The forward arrow moves the selection from index 0 to index 1. That is checked at
            // the next idle moment, once the queued tap has been taken.
            TapRightEnd(GetDlgItem(modal, IDC_ADD_CONTACT_SPIN));  // Friends -> Work
            return true;
        },
        [&](HWND modal) {
            if (!IsDialog(modal, dialog)) return false;
            EXPECT_EQ(SendDlgItemMessageW(modal, IDC_ADD_CONTACT_GROUPS, LB_GETCURSEL, 0, 0), 1);
            PressOk();
            return true;
        },
    });
    // The handler runs the dialog's modal loop and returns only when it closes. All four steps
    // must run inside this call, which is why Finished is checked right after it.
    add.handler(engine.get(), nullptr);
    EXPECT_TRUE(user.Finished());
    auto boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, English(IDS_ADDCONTACT_NO_UIN_CAPTION));
    EXPECT_EQ(boxes[0].text, English(IDS_ADDCONTACT_NO_UIN_TEXT));
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    // The add completes asynchronously after the server answers, so the event is awaited before
    // the engine's list is inspected.
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    CICQCLItem* added = engine->GetCLItem(CString(u"444444"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Text(added->GetName()), u"Dan");
    EXPECT_EQ(engine->GetCLGroup(added), GroupNamed(*engine, u"Work"));
    // Checks the server's stored list, not just the engine's copy, for the new number under the
    // selected group.
    EXPECT_TRUE(ServerHas(kUin, "444444", 0));
    ASSERT_FALSE(picture.empty());
    ExpectPixelsMatchGolden(picture, width, height, "tests/engine/golden", "add_contact_dialog");
}

// Each case types a number and then leaves by either the right soft key or the back key. After all
// five cases, nothing may have reached the server and no box may have appeared.
TEST_F(EditingDialogTest, BackLeavesEveryDialogWithoutSending) {
    SignIn();
    CICQCLItem* bob = engine->GetCLItem(CString(u"222222"));
    CICQCLGroup* work = GroupNamed(*engine, u"Work");
    struct Case {
        const char* what;
        MenuHandler handler;
        CCLItem* entry;
        UINT key;
    } cases[] = {
        {"add contact, right key", Entry(engine->GetMenu(), IDS_MENU_ADD_CONTACT).handler, nullptr, VK_TSOFT2},
        {"add contact, back key", Entry(engine->GetMenu(), IDS_MENU_ADD_CONTACT).handler, nullptr, VK_TBACK},
        {"rename contact", Entry(bob->GetMenu(), IDS_CONTACT_RENAME).handler, bob, VK_TBACK},
        {"add group", Entry(engine->GetMenu(), IDS_MENU_ADD_GROUP).handler, nullptr, VK_TSOFT2},
        {"rename group", Entry(work->GetMenu(), IDS_GROUP_RENAME).handler, reinterpret_cast<CCLItem*>(work), VK_TBACK},
    };
    // Each iteration makes a fresh one-step script, whose destructor clears the hook before the
    // next case opens its dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.handler, nullptr);
        UserScript user({[&](HWND) {
            DeviceType(u"777777");
            DeviceKey(c.key);
            return true;
        }});
        // Contact and group cases pass the menu's owner as the entry. The group is cast the same
        // way the program hands it over.
        c.handler(engine.get(), c.entry);
        EXPECT_TRUE(user.Finished());
    }
    // Anything a dialog had sent would arrive at the server asynchronously, so the test waits
    // before asserting that the packet lists are empty.
    Settle();
    EXPECT_TRUE(ClientSnacs(0x13, 0x08).empty());
    EXPECT_TRUE(ClientSnacs(0x13, 0x09).empty());
    EXPECT_TRUE(ClientSnacs(0x13, 0x11).empty());
    // The typed "777777" is never empty, so no refusal box could have appeared even if a dialog
    // had treated the key as confirmation.
    EXPECT_TRUE(DeviceShownMessageBoxes().empty());
}

TEST_F(EditingDialogTest, RenameShowsTheContactAndChangesOnlyTheNick) {
    SignIn();
    // A second signed-in session is needed to see the renamed nick propagated through the server.
    SignInSecond();
    CICQCLItem* bob = engine->GetCLItem(CString(u"222222"));
    CMenuItemInfo rename = Entry(bob->GetMenu(), IDS_CONTACT_RENAME);
    ASSERT_NE(rename.handler, nullptr);
    UserScript user({[&](HWND modal) {
        EXPECT_EQ(ItemText(modal, IDC_ADD_CONTACT_UIN), u"222222");
        EXPECT_EQ(ItemText(modal, IDC_ADD_CONTACT_NICK), u"Bob");
        // Only the nick is editable: the number, group list and spin are all disabled for a
        // rename.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, IDC_ADD_CONTACT_UIN)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, IDC_ADD_CONTACT_GROUPS)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, IDC_ADD_CONTACT_SPIN)));
        WCHAR group[32] = {};
        // Reads the text of whatever row is selected, so the contact's current group is shown even
        // with the list disabled.
        SendDlgItemMessageW(modal, IDC_ADD_CONTACT_GROUPS, LB_GETTEXT,
                            WPARAM(SendDlgItemMessageW(modal, IDC_ADD_CONTACT_GROUPS, LB_GETCURSEL, 0, 0)),
                            reinterpret_cast<LPARAM>(group));
        EXPECT_EQ(std::u16string(group), u"Friends");
        // Select-all before typing replaces "Bob" instead of appending to it.
        SelectAll();
        DeviceType(u"Robert");
        PressOk();
        return true;
    }});
    rename.handler(engine.get(), bob);
    // The event is filtered on `bob` so that only the update of this very item counts.
    ASSERT_TRUE(events.WaitFor([bob](const Event& e) { return e.name == "OnContactUpdate" && e.item == bob; }));
    EXPECT_EQ(Text(bob->GetName()), u"Robert");
    EXPECT_EQ(engine->GetCLGroup(bob), GroupNamed(*engine, u"Friends"));
    // The second client learns the new nick only through the server, which shows the change was
    // stored there.
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnContactUpdate")));
    EXPECT_EQ(Text(second->GetCLItem(CString(u"222222"))->GetName()), u"Robert");
    EXPECT_TRUE(ClientSnacs(0x13, 0x08).empty());
}

TEST_F(EditingDialogTest, TemporaryContactsMenuAddsTheVeryItem) {
    SignIn();
    // A message from a number not on the list makes the engine create a temporary item for the
    // sender.
    ASSERT_TRUE(server.SendMessage(kUin, "444444", 1, ChannelOneText("hi")));
    ASSERT_TRUE(events.WaitFor(Named("OnReceivMessage")));
    CICQCLItem* temporary = engine->GetCLItem(CString(u"444444"));
    ASSERT_NE(temporary, nullptr);
    CMenuInfo menu = temporary->GetMenu();
    // Temporary items offer no rename, only adding to the list.
    EXPECT_EQ(Entry(menu, IDS_CONTACT_RENAME).handler, nullptr);
    CMenuItemInfo add = Entry(menu, IDS_CONTACT_ADD_TO_LIST);
    ASSERT_NE(add.handler, nullptr);
    // Clearing the log makes the final count of OnContactAdd cover only what the dialog caused.
    events.Clear();
    UserScript user({[&](HWND modal) {
        EXPECT_EQ(ItemText(modal, IDC_ADD_CONTACT_UIN), u"444444");  // preset from the item
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(modal, IDC_ADD_CONTACT_GROUPS)));
        // Moves the group selection forward by one before confirming. The number field is already
        // preset, so nothing is typed.
        TapRightEnd(GetDlgItem(modal, IDC_ADD_CONTACT_SPIN));
        PressOk();
        return true;
    }});
    add.handler(engine.get(), temporary);
    // The same item object is updated in place. The zero count of OnContactAdd below confirms that
    // no second item was made for it.
    ASSERT_TRUE(events.WaitFor([temporary](const Event& e) { return e.name == "OnContactUpdate" && e.item == temporary; }));
    EXPECT_EQ(engine->GetCLGroup(temporary), GroupNamed(*engine, u"Work"));
    EXPECT_EQ(events.Count(Named("OnContactAdd")), 0u);
}

TEST_F(EditingDialogTest, GroupMenuAddsRenamesAndDeletes) {
    SignIn();
    CICQCLGroup* work = GroupNamed(*engine, u"Work");
    CMenuInfo menu = work->GetMenu();
    EXPECT_EQ(Text(menu.title), English(IDS_GROUP_MENU));
    // The group menu is expected to hold exactly add, rename and delete. The entries are called
    // below without a null check, which relies on this.
    ASSERT_EQ(menu.items.size(), 3u);
    auto* entry = reinterpret_cast<CCLItem*>(work);  // how the program hands a group over

    // Add: an empty name is refused with a box and the dialog stays.
    HWND dialog = nullptr;
    {
        UserScript user({
            [&](HWND modal) {
                dialog = modal;
                EXPECT_EQ(WindowText(modal), English(IDS_ADDGROUP_TITLE));
                EXPECT_EQ(ItemText(modal, IDC_ADD_GROUP_LABEL), English(IDS_ADDGROUP_NAME));
                // Two spaces are taken as an empty name and refused with a box, while the dialog
                // stays open for another try.
                DeviceType(u"  ");
                PressOk();
                return true;
            },
            [&](HWND modal) {
                // Waits for the refusal box, which idles as a different modal than the dialog.
                if (modal == dialog) return false;
                DeviceKey(VK_RETURN);
                return true;
            },
            [&](HWND modal) {
                // Back in the dialog, select-all clears the two spaces so only "Family" remains.
                if (modal != dialog) return false;
                SelectAll();
                DeviceType(u"Family");
                PressOk();
                return true;
            },
        });
        Entry(menu, IDS_GROUP_ADD).handler(engine.get(), entry);
        EXPECT_TRUE(user.Finished());
    }
    ASSERT_TRUE(events.WaitFor(Named("OnGroupAdd")));
    // Exactly one box, the refusal: accepting "Family" raised none.
    ASSERT_EQ(DeviceShownMessageBoxes().size(), 1u);
    EXPECT_EQ(DeviceShownMessageBoxes()[0].caption, English(IDS_ADDGROUP_NO_NAME_CAPTION));
    EXPECT_EQ(DeviceShownMessageBoxes()[0].text, English(IDS_ADDGROUP_NO_NAME_TEXT));
    EXPECT_NE(GroupNamed(*engine, u"Family"), nullptr);

    // Rename: nothing preset.
    {
        // The rename dialog opens with an empty field, not the group's current name "Work".
        UserScript user({[&](HWND modal) {
            EXPECT_EQ(ItemText(modal, IDC_ADD_GROUP_NAME), u"");
            DeviceType(u"Office");
            PressOk();
            return true;
        }});
        Entry(menu, IDS_GROUP_RENAME).handler(engine.get(), entry);
    }
    ASSERT_TRUE(events.WaitFor([work](const Event& e) { return e.name == "OnGroupUpdate" && e.group == work; }));
    EXPECT_EQ(Text(work->GetName()), u"Office");

    // Delete: asked first; "no" keeps it.
    DeviceQueueMessageBoxAnswer(IDNO);
    // Answered "no" from the queue, so this delete does nothing beyond showing its question. No
    // dialog opens, so no script is needed.
    Entry(menu, IDS_GROUP_DELETE).handler(engine.get(), entry);
    DeviceQueueMessageBoxAnswer(IDYES);
    // This time the queued "yes" lets the delete go through.
    Entry(menu, IDS_GROUP_DELETE).handler(engine.get(), entry);
    ASSERT_TRUE(events.WaitFor([work](const Event& e) { return e.name == "OnGroupDelete" && e.group == work; }));
    auto boxes = DeviceShownMessageBoxes();
    // Three boxes in order: the empty-name refusal, then the question asked on each delete
    // attempt. Index 1 is the first question.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].caption, English(IDS_DELETE_GROUP_CAPTION));
    EXPECT_EQ(boxes[1].text, English(IDS_DELETE_GROUP_TEXT));
    EXPECT_EQ(boxes[1].type, UINT(MB_YESNO | MB_ICONQUESTION));
    // A single delete packet shows that the "no" answer sent nothing.
    EXPECT_EQ(ClientSnacs(0x13, 0x0A).size(), 1u);  // one delete: the empty group's
    // A group removed meanwhile: its menu's entries do nothing.
    UserScript none({[](HWND) {
        // Only runs if a modal opens; with the group gone none should, and the script is left
        // unfinished.
        DeviceKey(VK_TBACK);
        return true;
    }});
    // The menu copy still holds the rename entry after the group was deleted. Calling it must open
    // no dialog.
    Entry(menu, IDS_GROUP_RENAME).handler(engine.get(), entry);
    EXPECT_FALSE(none.Finished());
}

TEST_F(EditingDialogTest, AddingAContactWithoutAnyGroupSaysWhy) {
    // An empty server list leaves the account without any group, so adding a contact has nowhere
    // to go.
    server.SetServerItems(kUin, {});
    SignIn();
    CMenuItemInfo add = Entry(engine->GetMenu(), IDS_MENU_ADD_CONTACT);
    ASSERT_NE(add.handler, nullptr);
    // The box is answered from the queue because no dialog opens for a script to act on.
    DeviceQueueMessageBoxAnswer(IDOK);
    add.handler(engine.get(), nullptr);
    auto boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, English(IDS_ADDCONTACT_NO_GROUP_TEXT));
    // The caption is shared with the no-number refusal; only the text differs.
    EXPECT_EQ(boxes[0].caption, English(IDS_ADDCONTACT_NO_UIN_CAPTION));
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    // Waits for the server to handle everything sent so far, so the emptiness check below is
    // meaningful.
    ASSERT_TRUE(server.WaitUntilHandled());
    EXPECT_TRUE(ClientSnacs(0x13, 0x08).empty());  // nothing asked of the server
}

TEST_F(EditingDialogTest, MenusOfferEditingOnlyOnline) {
    MakeEngine();
    // A group built while offline offers no menu entries at all.
    CICQCLGroup group(engine.get(), CString(u"G"), 1, CTLVCol());
    EXPECT_TRUE(group.GetMenu().items.empty());
    // The main menu lacks the add entry before sign-in, and gains it once signed in.
    EXPECT_EQ(Entry(engine->GetMenu(), IDS_MENU_ADD_CONTACT).handler, nullptr);
    SignIn();
    EXPECT_NE(Entry(engine->GetMenu(), IDS_MENU_ADD_CONTACT).handler, nullptr);
    EXPECT_NE(Entry(engine->GetMenu(), IDS_MENU_ADD_GROUP).handler, nullptr);
    // Online, in order: chat, rename, details, history, the three lists, delete.
    CMenuInfo menu = engine->GetCLItem(CString(u"222222"))->GetMenu();
    std::vector<std::u16string> texts;
    // Compares the entry texts as a whole vector, so both the set of entries and their order are
    // checked.
    for (const CMenuItemInfo& item : menu.items) texts.push_back(Text(item.text));
    std::vector<std::u16string> expected{English(IDS_CONTACT_CHAT),          English(IDS_CONTACT_RENAME),
                                         English(IDS_CONTACT_DETAILS),
                                         English(IDS_CONTACT_HISTORY),       English(IDS_CONTACT_VISIBLE_ADD),
                                         English(IDS_CONTACT_INVISIBLE_ADD), English(IDS_CONTACT_IGNORE_ADD),
                                         English(IDS_CONTACT_DELETE)};
    EXPECT_EQ(texts, expected);
}

// ---------------------------------------------------------------- authorization question

TEST_F(EditingDialogTest, AuthorizationQuestionGrantsRefusesAndAdds) {
    SignIn();
    // `flag` is the byte the reply must carry for the case, and `added` says whether the asker
    // should end up on the list.
    struct Case {
        const char* what;
        UINT key;
        bool clearBox;
        const char* flag;
        bool added;
    } cases[] = {
        {"OK with the box", VK_TSOFT1, false, "01", true},
        {"OK with the box cleared", VK_TSOFT1, true, "01", false},
        {"back", VK_TBACK, false, "00", false},
    };
    // Counts the reply packets expected so far across cases. The second case, for example, waits
    // until two have arrived.
    size_t replies = 0;
    int asker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case asks from a new number (777770, 777771, 777772), so a contact added in one
        // case cannot change how a later question is shown.
        std::string id = std::to_string(777770 + asker++);
        UserScript user({[&](HWND modal) {
            EXPECT_EQ(WindowText(modal), English(IDS_AUTHREQ_TITLE));
            EXPECT_EQ(ItemText(modal, IDC_AUTHORIZATION_TEXT),
                      English(IDS_AUTHREQ_FROM) + u": " + std::u16string(id.begin(), id.end()));
            EXPECT_EQ(ItemText(modal, IDC_AUTHORIZATION_ADD), English(IDS_AUTHREQ_ADD));
            // The add box starts checked. Space toggles it because it holds the focus when the
            // question opens.
            EXPECT_EQ(IsDlgButtonChecked(modal, IDC_AUTHORIZATION_ADD), BST_CHECKED);
            if (c.clearBox) DeviceKey(VK_SPACE);  // the box has the focus
            DeviceKey(c.key);
            return true;
        }});
        // Asked on the program's loop by default; the session goes on meanwhile.
        server.Session(kUin)->SendSnac(0x0013, 0x0019, 0, 0,
                                       Writer().U8(uint8_t(id.size())).Text(id).Raw(Hex("00 02 68 69 00 00")).Get());
        // The reply is sent from the program's loop once the question closes, so the server's
        // count is awaited before checking that the script has finished.
        ASSERT_TRUE(server.WaitForSnacCount(0x13, 0x1A, ++replies));
        EXPECT_TRUE(user.Finished());
        auto reply = ClientSnacs(0x13, 0x1A).back().snac->payload;
        // Expected layout: a length byte of 06 for the six-digit number, the number's digits as
        // bytes, the case's flag, and two zero bytes.
        EXPECT_EQ(ToHex(reply), "06 " + ToHex(oscar::Bytes(id.begin(), id.end())) + " " + c.flag + " 00 00");
        if (c.added) {
            ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
            CICQCLItem* item = engine->GetCLItem(CString(std::u16string(id.begin(), id.end()).c_str()));
            ASSERT_NE(item, nullptr);
            // With the box left checked, the asker is put into the first group, Friends.
            EXPECT_EQ(Text(engine->GetCLGroup(item)->GetName()), u"Friends");  // the first group
        }
    }
    Settle();
    // Of the three cases, only the first keeps the box checked and confirms, so exactly one
    // contact is added.
    EXPECT_EQ(events.Count(Named("OnContactAdd")), 1u);
}

TEST_F(EditingDialogTest, AuthorizationQuestionForAListedContactOffersNoAdd) {
    SignIn();
    CAuthorizationRequestDlg question;
    question.id = CString(u"222222");
    // With `canAdd` false, the box is disabled and shown unchecked, even though `addToList` starts
    // at 1.
    question.canAdd = false;
    question.addToList = 1;
    UserScript user({[](HWND modal) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, IDC_AUTHORIZATION_ADD)));
        EXPECT_EQ(IsDlgButtonChecked(modal, IDC_AUTHORIZATION_ADD), UINT(BST_UNCHECKED));
        PressOk();
        return true;
    }});
    // OK makes Show return 1, and the dialog writes the unchecked box back into `addToList`.
    EXPECT_EQ(question.Show(nullptr), 1);
    EXPECT_EQ(question.addToList, 0);
}

// ---------------------------------------------------------------- privacy list page

TEST_F(EditingDialogTest, PrivacyPageListsAddsAndDeletesEntries) {
    std::vector<SsiItem> list = BaseList();
    // Two entries of the same list type: one for a known contact and one for a number that is not
    // on the list.
    list.push_back(Privacy("222222", 0x0030, 0x000E));
    list.push_back(Privacy("888888", 0x0031, 0x000E));
    server.SetServerItems(kUin, list);
    SignIn();
    // The page is built directly for the ignore list, so its title is the ignore list's text.
    CPrivacyListPage page(engine.get(), CPrivacyListPage::List::Ignore);
    HWND shown = nullptr;
    // Flattens the view into number, name pairs, so three rows give six strings.
    auto rowsOf = [](HWND modal) {
        HWND view = GetDlgItem(modal, IDC_PRIVACY_LIST_VIEW);
        std::vector<std::u16string> rows;
        int count = int(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row)
            for (int column = 0; column < 2; ++column) {
                WCHAR text[64] = {};
                LVITEMW item{};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = 64;
                // LVM_GETITEMTEXTW reads the column named by iSubItem into the supplied buffer, at
                // most 64 characters.
                SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
                rows.push_back(text);
            }
        return rows;
    };
    UserScript user({
        [&](HWND modal) {
            shown = modal;
            EXPECT_EQ(WindowText(modal), English(IDS_PRIVACY_IGNORE));
            // The name column is empty for someone who is no contact.
            EXPECT_EQ(rowsOf(modal), (std::vector<std::u16string>{u"222222", u"Bob", u"888888", u""}));
            RECT client{}, view{};
            GetClientRect(modal, &client);
            GetClientRect(GetDlgItem(modal, IDC_PRIVACY_LIST_VIEW), &view);
            // The view's client width equals the page's, so the list spans the whole page.
            EXPECT_EQ(view.right, client.right);  // the view fills the page
            PressOk();  // the left key: add
            return true;
        },
        [&](HWND modal) {
            // Waits while the page idles. The add dialog then types a number and confirms.
            if (modal == shown) return false;  // the add dialog
            DeviceType(u"777777");
            PressOk();
            return true;
        },
        [&](HWND modal) {
            // The row appears once the server has taken the entry.
            if (modal != shown || rowsOf(modal).size() < 6) return false;
            // Index 4 is the third row's number: the new entry is appended after 222222 and
            // 888888.
            EXPECT_EQ(rowsOf(modal).at(4), u"777777");
            HWND view = GetDlgItem(modal, IDC_PRIVACY_LIST_VIEW);
            RECT row{};
            // LVM_GETITEMRECT reads the kind of rectangle wanted from `left`. Bounds gives the
            // whole row, in view client coordinates.
            row.left = LVIR_BOUNDS;
            SendMessageW(view, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));  // 888888
            // Four pixels in from the row's left edge is inside the first column. The point is
            // converted to screen coordinates for the tap.
            POINT at{row.left + 4, (row.top + row.bottom) / 2};
            ClientToScreen(view, &at);
            DeviceTap(at.x, at.y);
            // With the row selected, the right soft key deletes it, which first opens a question
            // box.
            PressRightKey();  // delete
            return true;
        },
        [&](HWND modal) {
            if (modal == shown) return false;  // the question
            // Return takes the box's default button.
            DeviceKey(VK_RETURN);              // its default: yes
            return true;
        },
        [&](HWND modal) {
            if (modal != shown) return false;
            // 888888 is gone and 777777 now sits second, showing the row was removed.
            EXPECT_EQ(rowsOf(modal), (std::vector<std::u16string>{u"222222", u"Bob", u"777777", u""}));
            DeviceKey(VK_TBACK);
            return true;
        },
    });
    // Leaving with the back key still makes Show return 1.
    EXPECT_EQ(page.Show(nullptr), 1);
    EXPECT_TRUE(user.Finished());
    auto boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, English(IDS_PRIVACY_DELETE_CAPTION));
    // The question is assembled from two localized fragments around the number, then the ignore
    // list's name and a question mark.
    EXPECT_EQ(boxes[0].text, English(IDS_PRIVACY_DELETE_Q1) + u"888888" + English(IDS_PRIVACY_DELETE_Q2) +
                                 English(IDS_PRIVACY_DELETE_IGNORE) + u"?");
    // Waits for the server to handle the add and the delete before its list is checked.
    ASSERT_TRUE(server.WaitUntilHandled());
    EXPECT_TRUE(ServerHas(kUin, "777777", 0x000E));
    EXPECT_FALSE(ServerHas(kUin, "888888", 0x000E));
    EXPECT_TRUE(ServerHas(kUin, "222222", 0x000E));
}

TEST_F(EditingDialogTest, PrivacyListsMenuOpensEachListsPage) {
    SignIn();
    CMenuItemInfo lists = Entry(engine->GetMenu(), IDS_MENU_PRIVACY_LISTS);
    ASSERT_NE(lists.handler, nullptr);
    HWND menu = nullptr;
    auto tapRow = [](HWND list, int row) {
        RECT rect{};
        rect.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&rect));
        POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(list, &at);
        DeviceTap(at.x, at.y);
    };
    // Two steps per row (tap the row, then back out of the page it opens) and one final step to
    // leave the menu: seven in all.
    std::vector<UserScript::Step> steps;
    const int titles[] = {IDS_PRIVACY_VISIBLE, IDS_PRIVACY_INVISIBLE, IDS_PRIVACY_IGNORE};
    for (int row = 0; row < 3; ++row) {
        // `row` is captured by value so each step keeps its own index. `menu` is recorded by the
        // first step and matched by every later one.
        steps.push_back([&, row](HWND modal) {
            if (menu && modal != menu) return false;
            menu = modal;
            // Each time the menu is shown again, its list must still hold three rows before the
            // next one is tapped.
            HWND list = GetDlgItem(modal, 1001);
            EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
            tapRow(list, row);
            return true;
        });
        steps.push_back([&, row](HWND modal) {
            // The page opened by the tap idles as a different modal than the menu.
            if (modal == menu) return false;  // the page comes over the menu
            EXPECT_EQ(WindowText(modal), English(titles[row]));
            DeviceKey(VK_TBACK);  // back to the menu
            return true;
        });
    }
    steps.push_back([&](HWND modal) {
        if (modal != menu) return false;
        DeviceKey(VK_TBACK);  // and out of it
        return true;
    });
    UserScript user(steps);
    // The whole sequence runs inside this call, which returns once the menu closes.
    lists.handler(engine.get(), nullptr);
    EXPECT_TRUE(user.Finished());
    // Offline the entry is not offered.
    engine->Logoff();
    ASSERT_TRUE(events.WaitFor(Named("OnLogoff")));
    EXPECT_EQ(Entry(engine->GetMenu(), IDS_MENU_PRIVACY_LISTS).handler, nullptr);
}
