// The chat window: one conversation per contact the user talks to, one of
// them shown at a time in a full-screen window with the conversation
// switcher at the top, the messages (text with smiley pictures) in the
// middle and the editor at the bottom; the smiley picker takes the
// messages' place on demand.
//
// Threads: the window thread runs the window and sends; the program loop
// adds incoming messages and drops conversations (the event handler). The
// conversations, the switcher and the shown flag are guarded by one lock;
// the window's controls are touched on the window thread only. The program
// loop never waits on the window thread: it changes the data under the lock
// and posts the window a request to reload (or to close). A contact is only
// used under the lock, since the handler may drop it and the engine free it
// right after.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/CCLItemsList.h"
#include "app/CHistory.h"
#include "app/CHistoryViewer.h"
#include "app/CSettings.h"
#include "app/CSmileyTable.h"
#include "app/IProgramWindows.h"
#include "controls/CEdit.h"
#include "controls/CImageList.h"
#include "controls/CListView.h"

class CSnacwire;

class CChatWindow : public IChatWindow {
public:
    // Controls, commands and window messages.
    static constexpr UINT kSwitcherId = 113;
    static constexpr UINT kViewId = 12345;
    static constexpr UINT kPickerId = 111;
    static constexpr UINT kEditorId = 110;
    static constexpr UINT kSendCommand = 32787;
    static constexpr UINT kMenuCommand = 32781;
    static constexpr UINT kSmileCommand = 32794;
    static constexpr UINT kHistoryCommand = 32805;
    static constexpr UINT kBackCommand = 32790;
    static constexpr UINT kCloseCommand = 32800;
    static constexpr UINT kSelectCommand = 32792;
    static constexpr UINT kReloadMessage = 1124;            // the current conversation changed
    static constexpr UINT kSwitchedMessage = WM_USER + 101;  // another conversation became current
    static constexpr UINT kCloseMessage = WM_USER + 102;     // no conversation is left
    static constexpr UINT kRedrawSwitcherMessage = WM_USER + 103;
    static constexpr UINT kRebuildMenuMessage = 1000001;     // to the main window
    static constexpr UINT kClearUnreadMessage = 1000002;     // to the main window, wParam the contact

    static constexpr size_t kMaxMessages = 30;
    static constexpr int kAnimatedPictures = 7;
    // The longest message the editor takes. The engine sends a long text
    // as several messages, so nothing is cut; past this the editor refuses
    // input and says so.
    static constexpr int kMaxCharacters = 8000;

    // `resources` holds dialog 107, menu bars 132-134 and bitmap 129.
    CChatWindow(HINSTANCE resources, CSettings& settings, CHistory& history, const CSmileyTable& smilies,
                CSnacwire& engine, IProgramShell& shell);
    ~CChatWindow();
    CChatWindow(const CChatWindow&) = delete;
    CChatWindow& operator=(const CChatWindow&) = delete;

    // Makes `item`'s conversation current and, unless the window is
    // already showing, runs it modally over `parent` (the main window);
    // returns when the window closes. `ownName` heads the user's messages.
    INT_PTR Open(HWND parent, CCLItem* item, const CString& ownName);
    // Adds the item to the switcher (when absent) and makes it current.
    void Select(CCLItem* item);
    void AddOutgoing(CCLItem* item, DWORD time, const CString& text);
    // The contacts with a conversation, in the switcher's order.
    std::vector<CCLItem*> GetOpenConversations();
    // The chat font for the editor, the view and every stored message.
    void SetFont(const CString& face, int height);

    // IChatWindow (any thread)
    void AddIncoming(CCLItem* item, DWORD time, const CString& text) override;
    CCLItem* GetCurrentContact() override;
    void Drop(CCLItem* item) override;
    void DropAll() override;

    // For tests, on the window thread while the window runs.
    HWND GetDialog() const { return m_dialog; }
    HWND GetMenuBar() const { return m_bar; }
    bool IsPickerMode() const { return m_pickerMode; }
    CListView* GetView() { return m_view.get(); }
    CEdit* GetEditor() { return m_editor.get(); }
    CImageList* GetPicker() { return m_picker.get(); }
    CHistoryViewer& GetHistoryViewer() { return m_viewer; }
    // The texts of a conversation's messages (header and body), oldest first.
    std::vector<CString> GetMessageTexts(CCLItem* item);

private:
    struct Conversation {
        uint64_t id = 0;
        CListView::CLVItems messages;
        CItems editor;
        int caret = 0;
    };

    CListView::CLVItem MakeMessage(const CString& sender, COLORREF colour, const CString& text) const;
    // Adds a message; with `create` false only to a conversation that
    // still exists. Takes the lock.
    void AddMessage(CCLItem* item, CListView::CLVItem message, bool create);
    Conversation& ConversationLocked(CCLItem* item);
    void LimitAnimationLocked(Conversation& conversation);
    void PostLocked(UINT message);

    // Window thread.
    void OnInit(HWND dialog);
    void OnDestroy();
    void OnCommand(WORD id, WORD notification, LPARAM lParam);
    void Layout();
    void CreateMenuBar(UINT id);
    void LoadConversation(bool withEditor);
    void StoreEditor();
    void Send();
    void CheckSendKey();
    void EnterPicker();
    void LeavePicker();
    void InsertPickedSmiley();
    void ShowHistory();
    void CloseCurrent();
    void End();
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_resources;
    CSettings& m_settings;
    CHistory& m_history;
    const CSmileyTable& m_smilies;
    CSnacwire& m_engine;
    IProgramShell& m_shell;
    CHistoryViewer m_viewer;

    mutable std::mutex m_lock;  // guards the members up to m_font
    CCLItemsList m_switcher{m_lock};
    std::map<CCLItem*, Conversation> m_conversations;
    uint64_t m_nextConversationId = 1;
    bool m_shown = false;
    HWND m_dialog = nullptr;
    CString m_ownName;
    LOGFONTW m_font{};

    // Window thread only.
    HWND m_parent = nullptr;
    HWND m_bar = nullptr;
    bool m_pickerMode = false;
    bool m_sending = false;
    bool m_warnedFull = false;
    SHACTIVATEINFO m_activation{};  // the input panel's state across activations  // the editor-full notice was shown for this text
    uint64_t m_editorOwner = 0;  // the conversation whose unsent text the editor holds
    std::unique_ptr<CListView> m_view;
    std::unique_ptr<CEdit> m_editor;
    std::unique_ptr<CImageList> m_picker;
};
