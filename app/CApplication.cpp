/*
 * Wires the event handler, protocol and conversation windows together at construction.
 * InitInstance reads the settings into them and shows the main window and tray icon. Run pumps
 * window messages until quit and then saves through Shutdown. Calls from the program loop only
 * post messages to the main window. The destructor takes down the window, then waits for the
 * update check, then drops the protocol while the program loop still runs.
 */
#include "app/CApplication.h"

#include "app/ProgramFolder.h"
#include "core/CLocalizationManager.h"

namespace {

constexpr UINT kTitleString = 1;
constexpr UINT kClassString = 2;
constexpr UINT kProgramIcon = 130;
constexpr int kMostTitle = 100;

// Until the chat window is plugged in: holds no conversation, so every
// message counts as unread and nothing refers to a contact.
class CPlaceholderWindows : public IConversationWindows, public IChatWindow {
public:
    IChatWindow& Chat() override { return *this; }
    void OpenChat(CCLItem*, const CString&) override {}
    std::vector<CCLItem*> GetConversations() override { return {}; }
    void OpenHistory(CCLItem*) override {}
    void SetChatFont(const CString&, int) override {}

    void AddIncoming(CCLItem*, DWORD, const CString&) override {}
    CCLItem* GetCurrentContact() override { return nullptr; }
    void Drop(CCLItem*) override {}
    void DropAll() override {}
};

// Falls back to the placeholder both when no factory is given and when the factory returns null,
// so m_windows is never null after construction and the constructor can dereference it.
std::unique_ptr<IConversationWindows> MakeWindows(ConversationWindowsFactory factory, CApplication& application) {
    std::unique_ptr<IConversationWindows> windows;
    if (factory) windows = factory(application);
    if (!windows) windows = std::make_unique<CPlaceholderWindows>();
    return windows;
}

CString LoadText(HINSTANCE module, UINT id) {
    // Zeroed so a failed or empty load yields an empty string; longer resource strings are cut at
    // kMostTitle units.
    WCHAR text[kMostTitle + 1] = {};
    LoadStringW(module, id, text, kMostTitle + 1);
    return CString(text);
}

}  // namespace

// m_chat is declared before m_handler, so the handler gets an already built forwarder. The
// protocol, made after the handler, is handed the handler, the program loop's queue and the
// context.
CApplication::CApplication(ConversationWindowsFactory windows)
    : m_handler(m_list, m_settings, m_history, m_chat, *this),
      m_protocol(std::make_unique<CSnacwire>(&m_handler, m_programLoop.GetMessageQueue(), &m_context)) {
    // The handler and protocol point at each other, so this back link waits until both exist.
    m_handler.SetProtocol(m_protocol.get());
    // The windows may hold the protocol, so they come after it; nothing is
    // reported to the chat before the first sign-in, long after this.
    m_windows = MakeWindows(windows, *this);
    // Until here the forwarder's target is null, and every call through it does nothing or returns
    // null.
    m_chat.SetTarget(&m_windows->Chat());
}

// Atomic because the program loop reads the target that the constructing thread sets.
void CApplication::ChatForwarder::SetTarget(IChatWindow* target) { m_target.store(target); }
void CApplication::ChatForwarder::AddIncoming(CCLItem* item, DWORD time, const CString& text) {
    if (IChatWindow* target = m_target.load()) target->AddIncoming(item, time, text);
}
CCLItem* CApplication::ChatForwarder::GetCurrentContact() {
    IChatWindow* target = m_target.load();
    return target ? target->GetCurrentContact() : nullptr;
}
void CApplication::ChatForwarder::Drop(CCLItem* item) {
    if (IChatWindow* target = m_target.load()) target->Drop(item);
}
void CApplication::ChatForwarder::DropAll() {
    if (IChatWindow* target = m_target.load()) target->DropAll();
}

CApplication::~CApplication() {
    if (m_mainWindow && IsWindow(m_mainWindow)) DestroyWindow(m_mainWindow);
    // Blocks until any running update check has finished, before the protocol and the other
    // members are destroyed.
    m_updateCheck.Wait();
    // The protocol goes first, while the program loop still delivers what
    // it reports on the way out.
    m_protocol.reset();
    if (m_statusPopup) DestroyMenu(m_statusPopup);
    if (m_entryPopup) DestroyMenu(m_entryPopup);
    if (m_instanceLock) CloseHandle(m_instanceLock);
}

bool CApplication::InitInstance(int showCommand) {
    m_resources = GetModuleHandleW(u"ZavoApp.dll");
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
    if (!InitCommonControlsEx(&controls)) return false;
    SHInitExtraControls();

    CString title = LoadText(m_resources, kTitleString);
    CString className = LoadText(m_resources, kClassString);
    // One run per program folder: a second start brings the first forward.
    m_instanceLock = CreateMutexW(nullptr, FALSE, className);
    if (m_instanceLock && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND first = FindWindowW(className, title)) SetForegroundWindow(first);
        // The handle refers to the first run's mutex; it is closed and cleared so the destructor
        // does not close it again.
        CloseHandle(m_instanceLock);
        m_instanceLock = nullptr;
        return false;
    }

    // Settings are read before anything uses them: the language, the protocol preferences, the
    // list and chat fonts and the smiley mode all come from them.
    m_settings.Read();
    CLocalizationManager::Init(m_settings.GetLanguage());
    m_protocol->SetPreferences(m_settings.GetProtocolPreferences(m_protocol->GetProtocolID()));
    m_list.SetHideOffline(m_settings.GetHideOffline());
    m_list.SetShowGroups(m_settings.GetShowGroups());
    CSettings::Font listFont = m_settings.GetContactListFont();
    m_list.SetFont(listFont.face, listFont.height);
    CSettings::Font chatFont = m_settings.GetChatFont();
    m_windows->SetChatFont(chatFont.face, chatFont.height);
    m_windows->SetSmileyMode(m_settings.GetSmileyMode());

    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainProcedure;
    windowClass.hInstance = m_resources;
    windowClass.hIcon = LoadIconW(m_resources, MAKEINTRESOURCEW(kProgramIcon));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);  // already there from an earlier application in this process: fine
    HWND window = CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, m_resources, this);
    if (!window) return false;
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    CString folder = zavo::ProgramFolder();
    // Without a program folder the bundled font is not added, and m_fontAdded stays false.
    if (folder.GetLength() > 0) {
        m_fontPath = folder + CString(u"fonts\\ZEZevi.ttf");
        m_fontAdded = AddFontResourceW(m_fontPath) > 0;
    }

    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    icon.hWnd = window;
    icon.uID = kNotifyIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON;
    icon.uCallbackMessage = kNotifyIconMessage;
    icon.hIcon = LoadIconW(m_resources, MAKEINTRESOURCEW(kProgramIcon));
    m_iconAdded = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
    // The smiley table belongs to the chat window, which builds it.
    m_initialised = true;
    return true;
}

int CApplication::Run() {
    HACCEL accelerators = LoadAcceleratorsW(m_resources, MAKEINTRESOURCEW(2));
    MSG message{};
    // GetMessageW returns 0 on WM_QUIT and -1 on error; either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (accelerators && TranslateAcceleratorW(message.hwnd, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Shutdown();
    return int(message.wParam);
}

void CApplication::Shutdown() {
    // Runs once, and never after a start that failed before the window came up.
    if (m_shutDown || !m_initialised) return;
    m_shutDown = true;
    // The update check must finish before the settings are written.
    m_updateCheck.Wait();
    // The protocol's preferences are copied into the settings before Write, so the file holds
    // them.
    m_settings.StoreProtocolPreferences(m_protocol->GetProtocolID(), m_protocol->GetPreferences());
    m_settings.Write();
    CLocalizationManager::Release();
}

// Program loop thread from here on: only posted messages reach the window.

void CApplication::ShowSignInError(int result) { PostMessageW(m_mainWindow, kShowSignInError, WPARAM(result), 0); }

void CApplication::StartUpdateCheckTimer() { PostMessageW(m_mainWindow, kStartUpdateTimer, 0, 0); }

void CApplication::MenuChanged() { PostMessageW(m_mainWindow, kRebuildMenuBar, 0, 0); }

void CApplication::AddUnread(CCLItem* item) {
    // The rebuild is only posted when the toolbar reports that its contents changed.
    if (m_toolbar.AddUnread(item)) PostMessageW(m_mainWindow, kRebuildToolbar, 0, 0);
}

void CApplication::RemoveUnread(CCLItem* item) {
    if (m_toolbar.RemoveUnread(item)) PostMessageW(m_mainWindow, kRebuildToolbar, 0, 0);
}

void CApplication::DropAllUnread() {
    if (m_toolbar.DropAllUnread()) PostMessageW(m_mainWindow, kRebuildToolbar, 0, 0);
}

void CApplication::PlaySoundFile(const CString& path) {
    // Returns at once while the sound plays; a missing file plays nothing rather than the default
    // sound.
    PlaySoundW(path, nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}
