/*
 * Draws each reference screen with the real application. A loopback test server gets the user's
 * account and four contacts, with a "Friends" group holding every contact. Each online contact
 * then signs in through an engine of its own, and only after that does the application start in a
 * temporary home folder and sign in. Once every contact shows its expected state, the queues are
 * drained and the screen is captured: at once for the contact list, or from the modal idle hook
 * for the chat and the font page. `ShootModal` and `TakeModalShot` share state through `g_shot`.
 */
#include "tools/zavoview/ProgramScreens.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/CApplication.h"
#include "app/CConversationWindows.h"
#include "app/CPreferencesDlg.h"
#include "app/TlvBlock.h"
#include "platform/ui/Device.h"
#include "snacwire/ICQContactList.h"
#include "snacwire/XStatus.h"
#include "tests/support/QuietEventHandler.h"
#include "tests/support/oscar/OscarTestServer.h"
#include "tests/support/oscar/OscarWire.h"

namespace zavo::screens {

namespace {

namespace fs = std::filesystem;

// The application signs in as this account; every account, contacts included, uses `kPassword`.
constexpr const char* kUser = "200001";
constexpr const char* kPassword = "screens";
constexpr WORD kAway = 0x0100;  // the engine's away status
// Index given to `XStatusChoice` and compared with `ContactXStatusIndex`; zero means no X-status,
// as `Other` sets none then.
constexpr int kXStatus = 5;

// Offline people get no engine of their own; `status` and `xStatus` are checked only for people
// marked online.
struct Person {
    const char* uin;
    const char* nick;
    bool online;
    WORD status;
    int xStatus;
};

// Item ids follow this order (Anna 1 to Dmitri 4); the chat screen looks up Anna and Boris by
// number.
const Person kPeople[] = {
    {"200002", "Anna", true, 0, 0},
    {"200003", "Boris", true, kAway, 0},
    {"200004", "Clara", true, 0, kXStatus},
    {"200005", "Dmitri", false, 0, 0},
};

CString Wide(const std::string& text) { return FromUtf8(reinterpret_cast<const BYTE*>(text.data()), text.size()); }

// A type 1 item with item id 0 whose TLV 0x00C8 lists member item ids as 16-bit values, so members
// {1,2,3,4} give 8 bytes.
oscar::SsiItem Group(const std::string& name, uint16_t groupId, const std::vector<uint16_t>& members) {
    oscar::Writer ids;
    for (uint16_t id : members) ids.U16(id);
    return {name, groupId, 0, 1, oscar::Writer().Tlv(0x00C8, ids.Get()).Get()};
}

// A type 0 item carrying the nick in TLV 0x0131.
oscar::SsiItem Contact(const std::string& uin, uint16_t groupId, uint16_t itemId, const std::string& nick) {
    return {uin, groupId, itemId, 0, oscar::Writer().Tlv(0x0131, nick).Get()};
}

// Waits on the window thread, answering what other threads send it.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    return DeviceWaitUntil(condition, DWORD(milliseconds));
}

// Another person: an engine of its own signed in to the server.
class Other {
public:
    // Settings and any custom status are set before `Login`.
    Other(const Person& person, uint16_t port) {
        m_engine = std::make_unique<CSnacwire>(&m_events, m_loop.GetMessageQueue(), &m_context);
        m_engine->EditSettings([&](CICQSettings& settings) {
            settings.uin = Wide(person.uin);
            settings.password = Wide(kPassword);
            settings.serverHost = CString(u"127.0.0.1");
            settings.serverPort = port;
        });
        if (person.xStatus) m_engine->SetCustomStatus(1, m_engine->XStatusChoice(person.xStatus));
        m_engine->Login(person.status);
    }
    ~Other() { m_engine.reset(); }

private:
    // The engine is given pointers to these three, so they are declared before `m_engine` and
    // destroyed after it.
    QuietEventHandler m_events;
    CAppContext m_context;
    CMessageLoop m_loop;
    std::unique_ptr<CSnacwire> m_engine;
};

// A temporary program folder holding links to the built one's data
// folders; ZAVO_HOME points at it while it lives.
class Home {
public:
    // `mkdtemp` fills in the X's; if it fails, `m_path` stays empty, `Made` is false and ZAVO_HOME
    // is left alone. Only data folders that exist are linked, and link errors are ignored.
    explicit Home(const std::string& programFolder) {
        std::string pattern = (fs::temp_directory_path() / "zavo-screens-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        m_path = pattern;
        for (const char* data : {"Li", "Smilies", "StatusPictures", "Sounds", "fonts", "Snacwire"}) {
            std::error_code ignored;
            if (fs::exists(fs::path(programFolder) / data))
                fs::create_directory_symlink(fs::absolute(fs::path(programFolder) / data), m_path / data, ignored);
        }
        // Kept so the destructor can restore the caller's ZAVO_HOME instead of unsetting it.
        if (const char* previous = std::getenv("ZAVO_HOME")) m_previous = previous, m_hadPrevious = true;
        setenv("ZAVO_HOME", m_path.c_str(), 1);
    }
    ~Home() {
        if (m_path.empty()) return;
        if (m_hadPrevious)
            setenv("ZAVO_HOME", m_previous.c_str(), 1);
        else
            unsetenv("ZAVO_HOME");
        std::error_code ignored;
        fs::remove_all(m_path, ignored);  // links go, never what they point to
    }
    bool Made() const { return !m_path.empty(); }

private:
    fs::path m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Saves the screen to a PNG named by process id, reads it back and removes the file either way.
// Alpha is then forced to opaque to match the `Picture` layout.
bool Capture(Picture& picture) {
    std::string path = (fs::temp_directory_path() / ("zavo-screen-" + std::to_string(getpid()) + ".png")).string();
    bool saved = DeviceSaveScreen(path.c_str(), FALSE) && DeviceLoadPng(path.c_str(), picture.pixels, picture.width,
                                                                          picture.height);
    std::remove(path.c_str());
    for (DWORD& pixel : picture.pixels) pixel |= 0xFF000000u;
    return saved;
}

// Searches only the rows the contact list control shows, so nullptr means the contact is not
// displayed yet.
CCLItem* FindContact(CApplication& application, const char* uin) {
    for (const auto& row : application.ContactList().GetRows())
        if (row.kind == CContactListCtrl::RowKind::Contact &&
            static_cast<CCLItem*>(row.entry)->GetID() == Wide(uin))
            return static_cast<CCLItem*>(row.entry);
    return nullptr;
}

// Every online person shows online, with the status and picture chosen.
bool EveryoneShows(CApplication& application) {
    // No contact is checked until the session state reads 2.
    if (application.Protocol().GetSessionState() != 2) return false;
    const CContactList& list = application.Protocol().GetContactList();
    for (const Person& person : kPeople) {
        CCLItem* item = FindContact(application, person.uin);
        if (!item) return false;
        // The contact's fields are read while the guard is held on the engine's list.
        ContactListGuard guard(list);
        auto* contact = static_cast<CICQCLItem*>(item);
        if ((contact->online != 0) != person.online) return false;
        if (!person.online) continue;
        if (contact->status != person.status || ContactXStatusIndex(contact->presenceTlvs) != person.xStatus)
            return false;
    }
    return true;
}

// Runs `show` (a modal window): the first time the window waits for input
// it gets `prepare`, the next time the screen is captured and the window
// gets `close`.
struct ModalShot {
    Picture* picture = nullptr;
    std::function<void(HWND)> prepare;
    std::function<void(HWND)> close;
    bool prepared = false;
    bool taken = false;
    bool saved = false;
};
// The hook receives only a null context pointer, so its state is passed through this pointer, set
// only while `ShootModal` runs.
ModalShot* g_shot = nullptr;

// First idle call: `prepare` runs and the function returns. Second call: pending work runs, the
// screen is captured and `close` is called. Later calls do nothing because `taken` is set.
void TakeModalShot(HWND modal, void*) {
    if (!g_shot || g_shot->taken) return;
    if (!g_shot->prepared) {
        g_shot->prepared = true;
        g_shot->prepare(modal);
        return;
    }
    g_shot->taken = true;
    DeviceRunUntilIdle();
    g_shot->saved = Capture(*g_shot->picture);
    g_shot->close(modal);
}

// `show` blocks until the modal window closes, so the hook and `g_shot` are cleared afterwards.
// The result is false if the second idle call never came or the capture failed.
bool ShootModal(Picture& picture, const std::function<void()>& show, const std::function<void(HWND)>& prepare,
                const std::function<void(HWND)>& close) {
    ModalShot shot;
    shot.picture = &picture;
    shot.prepare = prepare;
    shot.close = close;
    g_shot = &shot;
    DeviceSetModalIdleHook(TakeModalShot, nullptr);
    show();
    DeviceSetModalIdleHook(nullptr, nullptr);
    g_shot = nullptr;
    return shot.taken && shot.saved;
}

}  // namespace

// The names double as PNG file names.
const std::vector<Named>& AllScreens() {
    static const std::vector<Named> all = {
        {Screen::ContactList, "program_contactlist"},
        {Screen::Chat, "program_chat"},
        {Screen::Fonts, "program_fonts"},
    };
    return all;
}

bool Render(Screen screen, const std::string& programFolder, Picture& picture, std::string& error) {
    // The device is reset at both ends so that no windows from another screen remain.
    DeviceReset();
    Home home(programFolder);
    if (!home.Made()) {
        error = "cannot make a temporary folder";
        return false;
    }
    oscar::TestServer server;
    server.AddAccount(kUser, kPassword);
    std::vector<oscar::SsiItem> items;
    std::vector<uint16_t> members;
    uint16_t itemId = 1;
    for (const Person& person : kPeople) {
        server.AddAccount(person.uin, kPassword);
        // Contacts start with an empty server list of their own.
        server.SetServerList(person.uin, {oscar::TestServer::EmptyServerList()});
        members.push_back(itemId);
        items.push_back(Contact(person.uin, 1, itemId++, person.nick));
    }
    // The group goes first, built once all member ids are known.
    items.insert(items.begin(), Group("Friends", 1, members));
    server.SetServerItems(kUser, items);

    std::vector<std::unique_ptr<Other>> others;
    for (const Person& person : kPeople) {
        if (!person.online) continue;
        others.push_back(std::make_unique<Other>(person, server.LoginPort()));
        // Each contact must be ready before the next one signs in.
        if (!server.WaitUntilReady(person.uin)) {
            error = std::string("the contact ") + person.uin + " did not sign in";
            return false;
        }
    }

    // Stays false on every failure path, and is set only by a capture.
    bool reached = false;
    {
        // Scoped so that the application is destroyed before the contacts' engines and the final
        // device reset.
        CApplication application(&CConversationWindows::Make);
        if (!application.InitInstance(SW_SHOW)) {
            error = "the program did not start";
            return false;
        }
        application.Protocol().EditSettings([&](CICQSettings& account) {
            account.uin = Wide(kUser);
            account.password = Wide(kPassword);
            account.serverHost = CString(u"127.0.0.1");
            account.serverPort = server.LoginPort();
        });
        application.Protocol().Login(0);
        if (!WaitUntil([&] { return EveryoneShows(application); })) {
            error = "the contacts did not come online";
        } else {
            // What the engine reported on its way reaches the window thread
            // by the program loop's posts (menus, toolbar): let both drain.
            for (int quiet = 0; quiet < 2;) {
                WaitForDelivery(application.ProgramLoop().GetMessageQueue(), 5000);
                quiet = DeviceRunUntilIdle() == 0 ? quiet + 1 : 0;
            }
            auto& windows = static_cast<CConversationWindows&>(application.Windows());
            CCLItem* anna = FindContact(application, "200002");
            CCLItem* boris = FindContact(application, "200003");
            switch (screen) {
            case Screen::ContactList: reached = Capture(picture); break;
            case Screen::Chat:
                // Incoming lines are added before the chat opens, so they are there on the first
                // frame.
                windows.ChatWindow().AddIncoming(boris, 0, CString(u"Are you coming tonight?"));
                windows.ChatWindow().AddIncoming(anna, 0, CString(u"Hello :-) how are you? *THUMBS UP*"));
                reached = ShootModal(
                    picture, [&] { application.OnOpenChat(anna); },
                    // Sent while the chat shows, so it carries the user's name.
                    [&](HWND) {
                        windows.ChatWindow().AddOutgoing(anna, 0, CString(u"Fine ;-) Привет O:-) see you at 8 :-D"));
                    },
                    [](HWND chat) { PostMessageW(chat, WM_COMMAND, CChatWindow::kBackCommand, 0); });
                break;
            case Screen::Fonts:
                reached = ShootModal(
                    picture,
                    [&] {
                        CPreferencesDlg::ShowPage(application, CPreferencesDlg::kChatFont,
                                                  application.GetMainWindow());
                    },
                    [](HWND) {},
                    [](HWND page) { PostMessageW(page, WM_COMMAND, IDCANCEL, 0); });
                break;
            }
            // A more specific error set earlier is kept.
            if (!reached && error.empty()) error = "the screen could not be captured";
        }
        // After sign-off and the posted close, `Run` processes messages until the main window
        // goes.
        application.Protocol().Logoff();
        PostMessageW(application.GetMainWindow(), WM_CLOSE, 0, 0);
        application.Run();
    }
    // The contacts sign off only after the application has gone.
    others.clear();
    DeviceReset();
    return reached;
}

}  // namespace zavo::screens
