/*
 * Keeps each contact's chat as a conversation in a map guarded by m_lock, which the switcher strip
 * shares: the messages, the unsent draft with its caret, and an id. Data methods may run on any
 * thread. They change the map under the lock and, while the dialog is shown, post a private
 * message so the window thread reloads, redraws the switcher, switches or closes. Open runs the
 * modal dialog, and OnInit builds the editor, switcher, message view and smiley picker. OnCommand
 * routes keys between chat mode and picker mode, which swaps the view for the picker and menu bar
 * 132 for 133.
 */
#include "app/CChatWindow.h"

#include <algorithm>

#include "controls/CGIFItem.h"
#include "core/CLocalizationManager.h"
#include "core/CTime.h"
#include "snacwire/CSnacwire.h"

namespace {

constexpr COLORREF kIncomingColour = 0x0000ff;  // red
constexpr COLORREF kOutgoingColour = 0xff0000;  // blue
constexpr COLORREF kTextColour = 0x000000;
constexpr WORD kEditChange = 0x0300;   // EN_CHANGE
constexpr WORD kEditMaxText = 0x0501;  // EN_MAXTEXT
constexpr int kSwitcherHeight = 20;
constexpr int kEditorHeight = 40;

// Falls back to the built-in English text when the localized string is empty.
CString Text(int id, const WCHAR* fallback) {
    CString text = CLocalizationManager::GetString(id);
    return text.GetLength() ? text : CString(fallback);
}

LOGFONTW MakeFont(const CString& face, int height) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    const WCHAR* name = face;
    int i = 0;
    // Copies at most LF_FACESIZE - 1 units of the face name and always terminates it, so longer
    // names are cut.
    for (; name[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = name[i];
    font.lfFaceName[i] = 0;
    return font;
}

void SetKeyCaption(HWND bar, UINT command, const CString& caption) {
    TBBUTTONINFOW button{};
    button.cbSize = sizeof button;
    button.dwMask = TBIF_TEXT;
    // The copy gives SendMessageW a buffer that lives through the synchronous call.
    CString text = caption;
    button.pszText = text;
    SendMessageW(bar, TB_SETBUTTONINFO, command, reinterpret_cast<LPARAM>(&button));
}

void SetItemCaption(HMENU menu, UINT command, const CString& caption) {
    if (!menu) return;
    CString text = caption;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    SetMenuItemInfoW(menu, command, FALSE, &info);
}

// The text without its trailing line breaks (CR LF pairs).
CString WithoutTrailingBreaks(const CString& text) {
    int length = text.GetLength();
    const WCHAR* units = text;
    while (length >= 2 && units[length - 2] == 13 && units[length - 1] == 10) length -= 2;
    return text.SubString(0, length);
}

bool EndsWith(const CString& text, const WCHAR* tail) {
    int length = text.GetLength(), count = 0;
    while (tail[count]) ++count;
    if (length < count) return false;
    const WCHAR* units = text;
    return std::equal(tail, tail + count, units + length - count);
}

}  // namespace

CChatWindow::CChatWindow(HINSTANCE resources, CSettings& settings, CHistory& history, const CSmileyTable& smilies,
                         CSnacwire& engine, IProgramShell& shell)
    : m_resources(resources), m_settings(settings), m_history(history), m_smilies(smilies), m_engine(engine),
      m_shell(shell), m_viewer(resources, history) {
    CSettings::Font font = settings.GetChatFont();
    m_font = MakeFont(font.face, font.height);
}

CChatWindow::~CChatWindow() {
    if (m_dialog && IsWindow(m_dialog)) DestroyWindow(m_dialog);
}

// ---- data, any thread -------------------------------------------------------------------------

CListView::CLVItem CChatWindow::MakeMessage(const CString& sender, COLORREF colour, const CString& text) const {
    LOGFONTW font;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Copied under the lock because SetFont may replace it from another thread.
        font = m_font;
    }
    CListView::CLVItem message;
    // Element 0 is the sender with " : ", and element 1 is the parsed body; LimitAnimationLocked
    // relies on the body being element 1.
    message.m_elements.push_back(CListView::CLVItemElement{CItems(sender + CString(u" : ")), font, colour});
    message.m_elements.back().items.JoinSurrogates();
    message.m_elements.push_back(CListView::CLVItemElement{m_smilies.Parse(text), font, kTextColour});
    return message;
}

CChatWindow::Conversation& CChatWindow::ConversationLocked(CCLItem* item) {
    auto found = m_conversations.find(item);
    if (found != m_conversations.end()) return found->second;
    Conversation& created = m_conversations[item];
    // Ids are never reused, so StoreEditor can tell a conversation dropped and opened again from
    // the one whose draft the editor holds.
    created.id = m_nextConversationId++;
    // Add leaves the current conversation as it is, unless there is none.
    m_switcher.Add(item);
    return created;
}

void CChatWindow::LimitAnimationLocked(Conversation& conversation) {
    // Only the newest pictures animate: each one past the limit shows its
    // still picture (or, when the still set has none, its code).
    int seen = 0;
    // Walks from the newest message back and, within each body, from the last item back, so the
    // newest pictures are counted first.
    for (auto message = conversation.messages.rbegin(); message != conversation.messages.rend(); ++message) {
        if (message->m_elements.size() < 2) continue;
        CItems& body = message->m_elements[1].items;
        bool changed = false;
        for (size_t k = body.size(); k-- > 0;) {
            if (body[k]->GetKind() != ItemKind::Picture) continue;
            if (++seen <= kAnimatedPictures) continue;
            auto* picture = static_cast<CGIFItem*>(body[k]);
            // Pictures with one frame, or shown as code, are skipped but still count toward the
            // limit.
            if (picture->GetShowAsText() || picture->GetImage().GetFrameCount() <= 1) continue;  // still already
            CString still = m_smilies.GetStillPath(picture->GetText());
            auto* replacement = new CGIFItem();
            replacement->SetText(picture->GetText());
            // The still picture replaces the animated one only when a still path exists and loads;
            // the old item is then deleted here.
            if (still.GetLength() && replacement->Load(still)) {
                delete picture;
                body[k] = replacement;
            } else {
                delete replacement;
                picture->SetShowAsText(1);
            }
            changed = true;
        }
        if (changed) message->Invalidate();
    }
}

void CChatWindow::PostLocked(UINT message) {
    // Nothing is posted while the dialog is not shown; OnInit loads the current conversation
    // afresh when it opens.
    if (m_shown && m_dialog) PostMessageW(m_dialog, message, 0, 0);
}

void CChatWindow::AddMessage(CCLItem* item, CListView::CLVItem message, bool create) {
    std::lock_guard<std::mutex> guard(m_lock);
    // With create false, a message for a conversation that is gone, such as one dropped while
    // sending, is discarded.
    if (!create && m_conversations.find(item) == m_conversations.end()) return;
    Conversation& conversation = ConversationLocked(item);
    // Trims so that the list, with the new message, holds kMaxMessages: at the limit, all but the
    // newest kMaxMessages - 1 are erased first.
    if (conversation.messages.size() >= kMaxMessages)
        conversation.messages.erase(conversation.messages.begin(),
                                    conversation.messages.end() - (kMaxMessages - 1));
    conversation.messages.push_back(std::move(message));
    LimitAnimationLocked(conversation);
    // A message for the shown contact reloads the view; one for another contact only repaints the
    // switcher.
    if (m_switcher.GetCurrent() == item) PostLocked(kReloadMessage);
    else PostLocked(kRedrawSwitcherMessage);  // the arrows appear with a second conversation
}

void CChatWindow::AddIncoming(CCLItem* item, DWORD, const CString& text) {
    if (!item) return;
    // The handler's thread: the item lives at least until it is dropped here.
    AddMessage(item, MakeMessage(item->GetName(), kIncomingColour, text), true);
}

void CChatWindow::AddOutgoing(CCLItem* item, DWORD, const CString& text) {
    if (!item) return;
    CString own;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        own = m_ownName;
    }
    AddMessage(item, MakeMessage(own, kOutgoingColour, text), true);
}

CCLItem* CChatWindow::GetCurrentContact() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Null while the dialog is not shown, even when conversations are open.
    return m_shown ? m_switcher.GetCurrent() : nullptr;
}

void CChatWindow::Select(CCLItem* item) {
    if (!item) return;
    std::lock_guard<std::mutex> guard(m_lock);
    ConversationLocked(item);
    m_switcher.Select(item);
}

void CChatWindow::Drop(CCLItem* item) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Nothing is posted when the contact is neither in the map nor in the switcher.
    if (m_conversations.erase(item) == 0 && !m_switcher.Contains(item)) return;
    bool wasCurrent = m_switcher.GetCurrent() == item;
    CCLItem* next = m_switcher.Remove(item);
    // No contact left closes the dialog. Losing the current one switches to its successor, and
    // losing another only repaints the strip.
    if (!next) PostLocked(kCloseMessage);
    else if (wasCurrent) PostLocked(kSwitchedMessage);
    else PostLocked(kRedrawSwitcherMessage);
}

void CChatWindow::DropAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_conversations.clear();
    m_switcher.Clear();
    PostLocked(kCloseMessage);
}

std::vector<CCLItem*> CChatWindow::GetOpenConversations() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_switcher.GetItems();
}

std::vector<CString> CChatWindow::GetMessageTexts(CCLItem* item) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<CString> texts;
    auto found = m_conversations.find(item);
    if (found == m_conversations.end()) return texts;
    for (const CListView::CLVItem& message : found->second.messages) {
        CString text;
        for (const CListView::CLVItemElement& element : message.m_elements) text += element.items.GetText();
        texts.push_back(text);
    }
    return texts;
}

void CChatWindow::SetFont(const CString& face, int height) {
    LOGFONTW font = MakeFont(face, height);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_font = font;
        // Every stored message takes the new font under the lock; the editor and view are window
        // objects, changed after it is released.
        for (auto& [item, conversation] : m_conversations)
            for (CListView::CLVItem& message : conversation.messages) {
                for (CListView::CLVItemElement& element : message.m_elements) element.font = font;
                message.Invalidate();
            }
    }
    if (m_editor) m_editor->SetFont(face, height);
    // Reloads without the editor, so the draft being typed stays.
    if (m_view) LoadConversation(false);
}

// ---- the window, window thread ----------------------------------------------------------------

INT_PTR CChatWindow::Open(HWND parent, CCLItem* item, const CString& ownName) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ownName = ownName;
        if (item) {
            ConversationLocked(item);
            m_switcher.Select(item);
        }
        // A shown dialog is already in its modal loop: the selection is posted to it, and this
        // call returns at once with 0.
        if (m_shown) {
            PostLocked(kSwitchedMessage);
            return 0;
        }
        // Without any conversation there is nothing to show, and no dialog opens.
        if (!m_switcher.GetCurrent()) return 0;
        // Set under the lock before the dialog exists so other threads see it as shown; PostLocked
        // still posts nothing until OnInit sets m_dialog.
        m_shown = true;
    }
    m_parent = parent;
    INT_PTR result = DialogBoxParamW(m_resources, MAKEINTRESOURCEW(107), parent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // DialogBoxParamW returns after EndDialog; the state is reset for the next Open.
    std::lock_guard<std::mutex> guard(m_lock);
    m_shown = false;
    m_dialog = nullptr;
    return result;
}

void CChatWindow::CreateMenuBar(UINT id) {
    // The old bar is destroyed first, since chat mode and picker mode each build their own.
    if (m_bar && IsWindow(m_bar)) DestroyWindow(m_bar);
    m_bar = nullptr;
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = m_dialog;
    info.nToolBarId = id;
    info.hInstRes = m_resources;
    if (!SHCreateMenuBar(&info)) return;
    m_bar = info.hwndMB;
    // Bar 132 is the chat bar and any other id the picker bar; their captions and the dialog title
    // are localized.
    if (id == 132) {
        SetKeyCaption(m_bar, kSendCommand, Text(IDS_CHAT_SEND, u"Send"));
        SetKeyCaption(m_bar, kMenuCommand, Text(IDS_CHAT_MENU, u"Menu"));
        auto menu = reinterpret_cast<HMENU>(SendMessageW(m_bar, SHCMBM_GETSUBMENU, 0, kMenuCommand));
        SetItemCaption(menu, kSmileCommand, Text(IDS_CHAT_SMILEY, u"Smiley"));
        SetItemCaption(menu, kHistoryCommand, Text(IDS_CHAT_HISTORY, u"History"));
        SetItemCaption(menu, kBackCommand, Text(IDS_CHAT_BACK, u"Back"));
        SetItemCaption(menu, kCloseCommand, Text(IDS_CHAT_CLOSE, u"Close chat"));
        // The Smiley item is greyed when the smiley table is empty, matching the check in
        // EnterPicker.
        if (menu) EnableMenuItem(menu, kSmileCommand, MF_BYCOMMAND | (m_smilies.IsEmpty() ? MF_GRAYED : MF_ENABLED));
        SetWindowTextW(m_dialog, Text(IDS_CHAT_TITLE, u"Chat"));
    } else {
        SetKeyCaption(m_bar, kSelectCommand, Text(IDS_PICKER_SELECT, u"Select"));
        SetKeyCaption(m_bar, kBackCommand, Text(IDS_PICKER_BACK, u"Back"));
        SetWindowTextW(m_dialog, Text(IDS_PICKER_TITLE, u"Smileys"));
    }
    // The Back key's default action is turned off and the bar notifies instead; the WM_HOTKEY case
    // in DialogProc hands it back to the focused control.
    SendMessageW(m_bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
}

void CChatWindow::Layout() {
    if (!m_dialog) return;
    RECT client{};
    GetClientRect(m_dialog, &client);
    const int width = client.right, height = client.bottom;
    // The message view and picker share the space between the switcher and the editor. A client
    // height of 300 gives them 240 and puts the editor at 260; the max keeps small heights from
    // going negative.
    const int middle = std::max(0, height - kEditorHeight - kSwitcherHeight);
    if (m_switcher.GetHWND()) MoveWindow(m_switcher.GetHWND(), 0, 0, width, kSwitcherHeight, TRUE);
    if (m_view && m_view->GetHWND()) MoveWindow(m_view->GetHWND(), 0, kSwitcherHeight, width, middle, TRUE);
    if (m_picker && m_picker->GetHWND()) MoveWindow(m_picker->GetHWND(), 0, kSwitcherHeight, width, middle, TRUE);
    if (m_editor && m_editor->GetHWND())
        MoveWindow(m_editor->GetHWND(), 0, std::max(0, height - kEditorHeight), width, kEditorHeight, TRUE);
}

void CChatWindow::OnInit(HWND dialog) {
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // m_dialog is read by PostLocked on other threads, so it is set under the lock.
        m_dialog = dialog;
    }
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&init);
    m_activation = SHACTIVATEINFO{};
    m_activation.cbSize = sizeof m_activation;
    m_pickerMode = false;
    CreateMenuBar(132);

    // Controls start at 1x1, and Layout sizes them once all exist.
    RECT none{0, 0, 1, 1};
    CSettings::Font font = m_settings.GetChatFont();
    m_editor = std::make_unique<CEdit>();
    m_editor->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, dialog, kEditorId);
    m_editor->SetFont(font.face, font.height);
    m_editor->SetLimit(kMaxCharacters);
    m_switcher.Create(none, dialog, kSwitcherId, m_resources);
    m_view = std::make_unique<CListView>();
    m_view->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, dialog, kViewId);
    m_picker = std::make_unique<CImageList>();
    // The picker is created hidden and disabled until EnterPicker.
    m_picker->Create(WS_CHILD | WS_TABSTOP, none, dialog, kPickerId);
    m_picker->Show(0);
    m_picker->Enable(0);
    for (const CSmileyTable::Row& row : m_smilies.GetRows()) m_picker->AddImage(row.path, row.code);
    Layout();
    // Loads the current conversation with its draft, which also clears its unread marks.
    LoadConversation(true);
    m_editor->SetFocus();
    SetCursor(old);
}

void CChatWindow::OnDestroy() {
    // The main window's bar comes back for the contact now selected.
    if (m_parent) SendMessageW(m_parent, kRebuildMenuMessage, 0, 0);
    if (m_bar && IsWindow(m_bar)) DestroyWindow(m_bar);
    m_bar = nullptr;
    // The controls go with the window, and with them every picture's
    // animation timer.
    m_view.reset();
    m_editor.reset();
    m_picker.reset();
    // With no owner, StoreEditor stores nothing until a conversation is loaded again.
    m_editorOwner = 0;
    m_pickerMode = false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_dialog = nullptr;
    m_shown = false;
}

void CChatWindow::StoreEditor() {
    // The editor is read outside the lock. The draft goes to the conversation whose id was loaded,
    // and is discarded when that conversation has been dropped.
    if (!m_editor || !m_editorOwner) return;
    CItems items = m_editor->GetData();
    int caret = m_editor->GetCurrentPos();
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [item, conversation] : m_conversations)
        if (conversation.id == m_editorOwner) {
            conversation.editor = std::move(items);
            conversation.caret = caret;
            return;
        }
}

void CChatWindow::LoadConversation(bool withEditor) {
    if (!m_view) return;
    CListView::CLVItems messages;
    CItems editor;
    int caret = 0;
    uint64_t id = 0;
    CCLItem* current = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        current = m_switcher.GetCurrent();
        auto found = m_conversations.find(current);
        if (found != m_conversations.end()) {
            // Messages and draft are copied under the lock, then loaded into the window objects
            // after it is released.
            messages = found->second.messages;
            id = found->second.id;
            if (withEditor) {
                editor = found->second.editor;
                caret = found->second.caret;
            }
        }
    }
    int pictures = 0;
    for (const CListView::CLVItem& message : messages)
        for (const CListView::CLVItemElement& element : message.m_elements)
            for (CItem* inline_ : element.items) pictures += inline_->GetKind() == ItemKind::Picture;
    // The picture count across the copied messages is handed to the view before the data.
    m_view->SetGIFCount(pictures);
    m_view->LoadData(messages);
    m_view->ScrollToBottom(0);
    // Without the editor, the draft and its owner stay as they are.
    if (withEditor && m_editor) {
        m_editor->SetData(editor, caret);
        m_editorOwner = id;
        m_warnedFull = false;
    }
    m_switcher.Redraw();
    if (withEditor && current) {
        // Shown: the contact's unread marks go (list and toolbar).
        m_shell.RemoveUnread(current);
        if (m_parent) SendMessageW(m_parent, kClearUnreadMessage, reinterpret_cast<WPARAM>(current), 0);
    }
}

void CChatWindow::Send() {
    // A second send while the failure box's loop runs is dropped. So is a text that is empty once
    // its trailing line breaks are gone.
    if (!m_editor || m_sending) return;
    CString text = WithoutTrailingBreaks(m_editor->GetText());
    if (text.GetLength() == 0) return;
    CString id, name;
    CCLItem* item = nullptr;
    bool temporary = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        item = m_switcher.GetCurrent();
        if (!item) return;
        id = item->GetID();
        name = item->GetName();
        if (CProtocol* protocol = item->GetProtocol()) {
            const CContactList& list = protocol->GetContactList();
            // The contact is temporary when its protocol's list holds it among the temporary
            // items, read under the list's guard.
            ContactListGuard listGuard(list);
            temporary = std::find(list.m_tempItems.begin(), list.m_tempItems.end(), item) != list.m_tempItems.end();
        }
    }
    m_sending = true;  // the box below runs a loop that may deliver another send
    if (!m_engine.SendMessageW(id, text)) {
        // Never shown or saved as sent: the text stays for another try.
        bool signedIn = m_engine.GetSessionState() == 2;
        // Session state 2 picks the busy-connection text; any other state picks the not-signed-in
        // text.
        MessageBoxW(m_dialog,
                    signedIn ? Text(IDS_CHAT_NOT_QUEUED, u"Not sent: the connection is busy.")
                             : Text(IDS_CHAT_NOT_SIGNED_IN, u"Not sent: you are not signed in."),
                    Text(IDS_CHAT_TITLE, u"Chat"), MB_OK | MB_ICONEXCLAMATION);
        m_sending = false;
        return;
    }
    m_sending = false;
    DWORD now = CTime().GetUnixTime();
    CString own;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        own = m_ownName;
    }
    // Create is false, so a conversation dropped while sending is not brought back.
    AddMessage(item, MakeMessage(own, kOutgoingColour, text), false);
    m_editor->ResetText();
    m_warnedFull = false;
    // Saved only when history is on, and for a temporary contact only when unlisted history is on
    // too.
    if (m_settings.GetSaveHistory() && (m_settings.GetSaveUnlistedHistory() || !temporary))
        m_history.Append(id, name, CHistory::Direction::Sent, now, text);
}

void CChatWindow::CheckSendKey() {
    if (!m_editor) return;
    CString text = m_editor->GetText();
    bool send = false;
    switch (m_settings.GetSendKey()) {
    // A text that is only the line break (length 2) does not send. "hi" with CR LF (length 4)
    // does, and Send strips the break.
    case CSettings::SendKey::Enter: send = text.GetLength() > 2 && EndsWith(text, u"\r\n"); break;
    case CSettings::SendKey::DoubleEnter: send = text.GetLength() > 4 && EndsWith(text, u"\r\n\r\n"); break;
    default: break;
    }
    // Posted: the editor is still inside its change when it tells us.
    if (send) PostMessageW(m_dialog, WM_COMMAND, kSendCommand, 0);
}

void CChatWindow::EnterPicker() {
    if (m_pickerMode || m_smilies.IsEmpty() || !m_picker) return;
    m_pickerMode = true;
    // The switcher and editor are disabled so keys reach only the picker.
    EnableWindow(m_switcher.GetHWND(), FALSE);
    m_editor->Enable(0);
    m_view->Show(0);
    CreateMenuBar(133);
    m_picker->Show(1);
    m_picker->Enable(1);
    m_picker->SetFocus();
}

void CChatWindow::LeavePicker() {
    if (!m_pickerMode) return;
    m_pickerMode = false;
    m_view->Show(1);
    m_picker->Show(0);
    m_picker->Enable(0);
    CreateMenuBar(132);
    EnableWindow(m_switcher.GetHWND(), TRUE);
    m_editor->Enable(1);
    m_editor->SetFocus();
}

void CChatWindow::InsertPickedSmiley() {
    if (!m_pickerMode) return;
    // The selection is read before LeavePicker hides the picker; an empty code inserts nothing.
    CString path = m_picker->GetCurrentItemFileName();
    CString code = m_picker->GetCurrentItemAlias();
    LeavePicker();
    if (code.GetLength()) m_editor->InsertGIF(path, code);
}

void CChatWindow::ShowHistory() {
    CString id, name, own;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        CCLItem* item = m_switcher.GetCurrent();
        if (!item) return;
        id = item->GetID();
        name = item->GetName();
        own = m_ownName;
    }
    m_viewer.Show(m_dialog, id, name, own);
}

void CChatWindow::End() {
    // The draft is kept for the next Open, and m_shown is cleared so nothing more is posted to the
    // closing dialog.
    StoreEditor();
    if (m_picker) m_picker->Clear();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_shown = false;
    }
    EndDialog(m_dialog, 1);
}

void CChatWindow::CloseCurrent() {
    CCLItem* current = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        current = m_switcher.GetCurrent();
    }
    // The lock was released first because Drop takes it itself.
    if (current) Drop(current);  // posts the switch or the close
}

void CChatWindow::OnCommand(WORD id, WORD notification, LPARAM lParam) {
    if (id == kEditorId) {
        // Each change checks whether the text now ends with the send key's line breaks.
        if (notification == kEditChange) CheckSendKey();
        else if (notification == kEditMaxText && !m_warnedFull) {
            // Once per text: the keys that follow are refused quietly.
            m_warnedFull = true;
            MessageBoxW(m_dialog, Text(IDS_CHAT_TOO_LONG, u"The message is as long as it can be."),
                        Text(IDS_CHAT_TITLE, u"Chat"), MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    if (id == kSwitcherId) {
        if (notification != CCLItemsList::kChanged) return;
        // The posted contact may have been dropped since; it is only selected while its
        // conversation is still in the map.
        auto* chosen = reinterpret_cast<CCLItem*>(lParam);
        bool known = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            known = m_conversations.count(chosen) != 0;
            if (known) m_switcher.Select(chosen);
        }
        if (!known) return;  // dropped meanwhile
        // The draft of the conversation being left is kept before the chosen one loads.
        StoreEditor();
        LoadConversation(true);
        return;
    }
    // In picker mode, Back, OK and Cancel leave the picker instead of ending the chat.
    if (m_pickerMode) {
        if (id == kBackCommand || id == IDOK || id == IDCANCEL) LeavePicker();
        else if (id == kSelectCommand) InsertPickedSmiley();
        return;
    }
    switch (id) {
    case kSendCommand: Send(); break;
    case kBackCommand:
    case IDOK:
    case IDCANCEL: End(); break;
    case kSmileCommand: EnterPicker(); break;
    case kCloseCommand: CloseCurrent(); break;
    case kHistoryCommand: ShowHistory(); break;
    default: break;
    }
}

INT_PTR CALLBACK CChatWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stores the window object for later messages; messages before WM_INITDIALOG find none and
        // are not handled.
        SetWindowLongPtrW(dialog, DWL_USER, lParam);
        reinterpret_cast<CChatWindow*>(lParam)->OnInit(dialog);
        return FALSE;  // the editor has the focus
    }
    auto* chat = reinterpret_cast<CChatWindow*>(GetWindowLongPtrW(dialog, DWL_USER));
    if (!chat) return FALSE;
    switch (message) {
    case WM_SIZE:
        chat->Layout();
        return TRUE;
    case WM_ACTIVATE:
        SHHandleWMActivate(dialog, wParam, lParam, &chat->m_activation, 0);
        return FALSE;  // the dialog's own handling puts the focus back
    case WM_SETTINGCHANGE:
        // The editor stays above the input panel while it is up.
        SHHandleWMSettingChange(dialog, wParam, lParam, &chat->m_activation);
        return TRUE;
    case WM_COMMAND:
        chat->OnCommand(LOWORD(wParam), HIWORD(wParam), lParam);
        return TRUE;
    case kImageListPicked:
        chat->InsertPickedSmiley();
        return TRUE;
    case kReloadMessage:
        chat->LoadConversation(false);
        return TRUE;
    case kRedrawSwitcherMessage:
        chat->m_switcher.Redraw();
        return TRUE;
    case kSwitchedMessage:
        // A switch leaves picker mode first, so the chat controls are back before the draft is
        // swapped.
        if (chat->m_pickerMode) chat->LeavePicker();
        chat->StoreEditor();
        chat->LoadConversation(true);
        return TRUE;
    case kCloseMessage: {
        bool left = false;
        {
            std::lock_guard<std::mutex> guard(chat->m_lock);
            // A conversation added after the close was posted keeps the dialog open.
            left = chat->m_switcher.GetCurrent() != nullptr;
        }
        if (left) chat->LoadConversation(true);
        else chat->End();
        return TRUE;
    }
    case WM_HOTKEY:
        SHSendBackToFocusWindow(message, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        chat->OnDestroy();
        // Later messages to the dying dialog find no object.
        SetWindowLongPtrW(dialog, DWL_USER, 0);
        return TRUE;
    default:
        return FALSE;
    }
}
