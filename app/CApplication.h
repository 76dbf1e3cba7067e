// The program's application state: every long-lived object, in the order
// they come to life (and, reversed, the order they go): the settings, the
// status toolbar, the program loop (its thread runs from here on), the
// context lent to the protocol, the contact list, the history, the event
// handler, the protocol itself, and last the chat window and history viewer
// (they hold the protocol). The protocol goes first, before the program
// loop, so the loop still runs while the protocol shuts down.
//
// The program keeps one for its whole run (app/main.cpp); tests build one
// at a time, headless, and drive it through the device's test hooks.
//
// Threads: window procedures, menus and commands run on the window thread;
// the event handler runs on the program loop and reaches the window thread
// only by posted messages (IProgramShell), never by a message it waits for.
#pragma once

#include <atomic>
#include <memory>

#include "app/CContactListCtrl.h"
#include "app/CHistory.h"
#include "app/CPEH.h"
#include "app/CSettings.h"
#include "app/CStatusToolbar.h"
#include "app/CUpdateCheck.h"
#include "app/IContactListHost.h"
#include "app/IConversationWindows.h"
#include "app/IProgramWindows.h"
#include "core/CMessageLoop.h"
#include "imbridge/CAppContext.h"
#include "platform/Win32.h"
#include "snacwire/CSnacwire.h"

class CApplication : public IContactListHost, public IProgramShell {
public:
    static constexpr int kBuild = CUpdateCheck::kBuild;

    // The main window's own messages.
    static constexpr UINT kRebuildMenuBar = 1000001;
    static constexpr UINT kClearUnread = 1000002;    // wParam: the CCLItem*
    static constexpr UINT kNotifyIconMessage = 1000004;
    static constexpr UINT kShowSignInError = 1000010;  // wParam: the sign-in result
    static constexpr UINT kRebuildToolbar = 1000011;
    static constexpr UINT kUpdateAnswer = 1000012;  // wParam: the newest build, 0 for none
    static constexpr UINT kStartUpdateTimer = 1000013;
    static constexpr UINT kUpdateTimer = 1;
    static constexpr UINT kUpdateDelay = 60000;
    static constexpr UINT kNotifyIconId = 100;
    static constexpr int kStatusPopupOffset = 26;

    // Commands.
    static constexpr UINT kOpenChat = 1;
    static constexpr UINT kOpenHistory = 2;
    static constexpr UINT kMainMenuKey = 139;
    static constexpr UINT kEntryMenuKey = 32783;
    static constexpr UINT kShowGroups = 32784;
    static constexpr UINT kHideOffline = 32785;
    static constexpr UINT kExit = 32786;
    static constexpr UINT kAboutBack = 32790;
    static constexpr UINT kPreferences = 32796;
    static constexpr UINT kAbout = 32802;

    // `windows` builds the chat window and history viewer; null keeps a
    // placeholder that holds no conversation.
    explicit CApplication(ConversationWindowsFactory windows = nullptr);
    ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // Start-up up to the shown main window. False when another run from
    // this program folder is already there (it is brought to the front) or
    // the main window could not be made; nothing is saved then.
    bool InitInstance(int showCommand);
    // The window message loop until the quit message, then Shutdown.
    // Returns the quit message's code.
    int Run();
    // After the loop: stores the protocol's preferences, writes the
    // settings file and releases the language. Runs once.
    void Shutdown();

    CSettings& Settings() { return m_settings; }
    CStatusToolbar& Toolbar() { return m_toolbar; }
    CMessageLoop& ProgramLoop() { return m_programLoop; }
    CAppContext& Context() { return m_context; }
    CContactListCtrl& ContactList() { return m_list; }
    CHistory& History() { return m_history; }
    IConversationWindows& Windows() { return *m_windows; }
    CPEH& Handler() { return m_handler; }
    CSnacwire& Protocol() { return *m_protocol; }
    HINSTANCE GetResources() const { return m_resources; }
    HWND GetMainWindow() const { return m_mainWindow; }
    HWND GetMenuBar() const { return m_menuBar; }
    HMENU GetStatusPopup() const { return m_statusPopup; }
    UINT_PTR GetUpdateTimer() const { return m_updateTimer; }
    CUpdateCheck& UpdateCheck() { return m_updateCheck; }

    // Window thread: rebuilds the soft-key bar for the entry now selected.
    void RebuildMenuBar();
    // Window thread: routes one WM_COMMAND; false when it is none of ours.
    bool OnCommand(UINT command);

    // IContactListHost (window thread).
    void OnSelectionChanged(CItemInterface* entry) override;
    void OnOpenChat(CCLItem* item) override;
    void OnEntryMenu(CItemInterface* entry, POINT screenPoint) override;

    // IProgramShell (program loop thread; nothing here waits on the window
    // thread).
    void ShowSignInError(int result) override;
    void StartUpdateCheckTimer() override;
    void MenuChanged() override;
    void AddUnread(CCLItem* item) override;
    void RemoveUnread(CCLItem* item) override;
    void DropAllUnread() override;
    void PlaySoundFile(const CString& path) override;

private:
    static LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate(HWND window);
    void OnDestroy();
    void FillMainPopup(HMENU popup);
    void ShowStatusPopup(size_t protocolIndex);
    void OpenChatWith(CCLItem* item);
    void OpenFirstUnread();
    void ShowAbout();
    void ConfirmExit();
    void ToggleShowGroups();
    void ToggleHideOffline();
    void OnUpdateAnswer(int build);
    CCLItem* SelectedContact() const;

    CSettings m_settings;
    CStatusToolbar m_toolbar;
    CMessageLoop m_programLoop;
    CAppContext m_context;
    CContactListCtrl m_list;
    CHistory m_history;
    // The event handler reports to the chat window through this: the
    // windows are built after the protocol, the handler before it.
    class ChatForwarder : public IChatWindow {
    public:
        void SetTarget(IChatWindow* target);
        void AddIncoming(CCLItem* item, DWORD time, const CString& text) override;
        CCLItem* GetCurrentContact() override;
        void Drop(CCLItem* item) override;
        void DropAll() override;

    private:
        std::atomic<IChatWindow*> m_target{nullptr};
    };
    std::unique_ptr<IConversationWindows> m_windows;
    ChatForwarder m_chat;
    CPEH m_handler;
    std::unique_ptr<CSnacwire> m_protocol;
    CUpdateCheck m_updateCheck;

    HINSTANCE m_resources = nullptr;
    HANDLE m_instanceLock = nullptr;
    std::atomic<HWND> m_mainWindow{nullptr};
    std::atomic<DWORD> m_windowThread{0};
    HWND m_menuBar = nullptr;
    HMENU m_statusPopup = nullptr;
    HMENU m_entryPopup = nullptr;
    UINT_PTR m_updateTimer = 0;
    SHACTIVATEINFO m_activation{};
    CString m_fontPath;
    bool m_fontAdded = false;
    bool m_iconAdded = false;
    bool m_fitted = false;
    bool m_shutDown = false;
    bool m_initialised = false;
};
