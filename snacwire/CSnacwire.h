// The ICQ protocol object: the connection to the login and session
// servers, the sign-on, the session's families and its end.
//
// Threads. The program's loop thread runs Login's queued start; the
// protocol loop (the loop the base embeds) runs every socket event, and
// the engine creates and deletes its sockets only there, so that no socket
// dies while one of its events is being handled. The window thread calls
// the user's operations. One lock serialises them all; it is released
// around the modal message boxes.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/CBuffer.h"
#include "imbridge/CProtocol.h"
#include "snacwire/CICQSettings.h"
#include "snacwire/EngineLock.h"
#include "snacwire/Family15Search.h"
#include "snacwire/CSequenceInfo.h"
#include "snacwire/ICQContactList.h"
#include "snacwire/SignOnPackets.h"

class CSNACPacket;

// The assembly buffer's usual size; it grows for a larger frame (up to what
// the frame's length field allows) and shrinks again with a new connection.
constexpr DWORD kAssemblySize = 8192;
// How many bytes may wait for a peer that does not read: about sixty long
// messages. Past it a send fails (and SendMessageW reports 0) instead of
// the memory growing without end.
constexpr size_t kSendQueueLimit = 64 * 1024;
// How many people outside the list are kept as temporary contacts before
// the longest silent of them are let go (a flood of strangers would
// otherwise grow the list without end).
constexpr size_t kMostTemporaryContacts = 1000;

// Results reported through OnLogin besides 0 and the servers' codes.
constexpr int kLoginSessionClosed = -1;    // an established or connecting session closed
constexpr int kLoginReplyUnreadable = -2;  // the login server answered neither a cookie nor a code
constexpr int kLoginTimedOut = -3;         // a sign-on stage waited too long
constexpr int kLoginStreamBroken = -4;     // the server's byte stream cannot be framed
constexpr int kLoginServerListUnreadable = -5;  // not one record of the server list could be read
constexpr int kLoginProxyUnreachable = -6;      // the connection to the proxy could not be started

class CSnacwire : public CProtocol {
public:
    CSnacwire(CProtocolEventHandler* handler, CMessageQueue* queue, CAppContext* context);
    virtual ~CSnacwire();

    // CProtocol
    BYTE GetProtocolID() const override { return 1; }
    CTLVCol GetPreferences() const override;
    void SetPreferences(const CTLVCol& preferences) override;
    CMenuInfo GetMenu() const override;
    CMenuInfo GetStatusMenu() const override;
    // The menu of a group or contact of this engine's list, read under the
    // engine's and the list's locks so that a sign-in replacing the list
    // cannot free the entry meanwhile; empty when `entry` is no longer
    // listed. For program threads, which must not call an entry's GetMenu
    // while they hold the list's lock.
    CMenuInfo GetEntryMenu(const CItemInterface* entry) const;
    void DrawStatus(CDrawInfo& info) override;
    int Logoff() override;
    const CContactList& GetContactList() const override { return m_contactList; }
    CString GetUserAlias() const override;

    // Starts a sign-in with `status` (engine value) or changes the status of
    // a running one; the work happens on the program's loop thread.
    virtual int Login(unsigned short status);
    // Sends `text` to the contact `id`.
    virtual int SendMessageW(const WCHAR* id, const WCHAR* text);

    // The settings are read and changed under the engine's lock: a copy
    // out, a whole record in, or an edit made under the lock.
    // (const: a change to the copy would be lost silently)
    const CICQSettings GetSettings() const;
    void SetSettings(const CICQSettings& settings);
    void EditSettings(const std::function<void(CICQSettings&)>& edit);
    // How long one sign-on may take before it is given up (default 60 s).
    void SetSignOnTimeout(DWORD milliseconds) {
        EngineGuard guard(m_lock);
        m_signOnTimeout = milliseconds;
    }

    // Engine state, as the menus and the tests read it.
    int GetSessionState() const;
    int GetLoginStage() const;
    WORD GetOwnStatus() const;
    BYTE GetVisibility() const;

    CICQCLItem* GetCLItem(const CString& id) const;
    CICQCLGroup* GetCLGroup(CICQCLItem* item) const;

    // The next frame sequence number (0..0x8000, then 0 again); any thread.
    WORD GetSequence();
    // A fresh request id (0..0x7FFF).
    DWORD NewRequestId();
    // The number an ICQ identifier spells in decimal digits (0 for a screen name).
    static DWORD UinNumber(const CString& uin);

    void SetVisibility(BYTE visibility);
    void SetCustomStatus(int flag, const CCapability& xstatus);

    // User details (UserInfo.cpp). Replies are filed on the protocol loop
    // under the contact list's lock; other threads read copies.
    // Asks for every part of `item`'s details; 1 when asked, 0 offline, for
    // no item or for an identifier that is not a number.
    int RequesFullInfo(CICQCLItem* item);
    CFullUserInfo GetFullInfo(CICQCLItem* item) const;
    CFullUserInfo GetOwnFullInfo() const;
    CICQCLItem* GetSelfItem() { return &m_selfItem; }
    // Stores `edited` as the user's own details and sends `part` of them;
    // offline nothing is stored, the user is told, and 0 is returned.
    int SaveOwnDetails(DetailsPart part, const CFullUserInfo& edited);
    // Each sends its part of the own details as they are; 1 when sent.
    int UpdateBasicUserInfo();
    int UpdateHomeUserInfo();
    int UpdateWorkUserInfo();
    int UpdatePersonalUserInfo();
    int UpdateInterestsUserInfo();
    int UpdatePastUserInfo();
    int UpdateAboutUserInfo();
    // The contact list's items that belong to no group.
    std::list<CCLItem*>& GetTempItems() { return m_contactList.m_tempItems; }
    // A detail-only item for a person found by a search, kept among the
    // temporary items while its details show; removed (and deleted) under
    // the lock the replies are filed under.
    CICQCLItem* AddDetailOnlyItem(DWORD number);
    void RemoveDetailOnlyItem(CICQCLItem* item);

    // Search (Search.cpp). 1 when started; 0 offline, for no or an empty
    // request, or while another search still receives results.
    virtual int Find(CICQFindInfo* find);
    // The by-number search with the number as the user typed it: anything
    // but a number from 1 to 4294967295 is refused with a message.
    int FindByTypedNumber(const CString& text);
    // A copy of the results so far.
    std::vector<CUserInfo> GetSerachResult() const;
    bool IsSearchRunning() const;
    // The open result page, told of new results with a posted WM_USER + 1.
    void SetResultWindow(HWND window);
    // How long a search may go without a result before a new one may
    // replace it (default 30 s).
    void SetSearchTimeout(DWORD milliseconds);
    // Adds a found person to the server-stored list, in `group` (empty:
    // the list's first group), named by the nick or, when the person has
    // none, the number. 1 when the add was sent; 0 offline, for a person
    // already on the list, or when there is no group.
    int AddFoundContact(const CUserInfo& person, CString group = CString());

    // Details and search pages (CCLItemDetailsDlg.cpp, CSearchDialog.cpp),
    // run on the window thread without the engine's lock. Asks for the
    // item's details and opens its details menu, read-only.
    void ShowContactDetails(CICQCLItem* item, HWND parent);
    // The user's own details, for editing (saved only while online).
    void ShowOwnDetails(HWND parent);
    // The search menu over the context's owner window.
    void ShowSearchDialog();

    // Server-list editing (ServerListEditing.cpp). Each edit is sent only
    // while online and changes the local list when the server acknowledges
    // it; each returns nonzero when it was sent (or, for a temporary
    // contact's deletion, done).
    int AddContact(CString id, CString groupName, CString nick, int awaitingAuthorization);
    int RenameContact(CICQCLItem* item, CString nick);
    int DeleteContact(CICQCLItem* item);
    int MoveContact(CICQCLItem* item, CICQCLGroup* group);
    int AddGroup(CString name);
    int RenameGroup(CICQCLGroup* group, CString name);
    // A group's members are deleted with it.
    int DeleteGroup(CICQCLGroup* group);
    void SSIAckReceive(unsigned long requestId, unsigned short result);
    // Edits sent and not acknowledged yet.
    size_t PendingEdits() const;

    // Authorization (Authorization.cpp).
    int AuthorizationRequest(CICQCLItem* item, const CString& reason);
    // Lets `id` add the user without asking.
    int GrantFutureAuthorization(const CString& id, const CString& reason);
    // The user's answer to someone's request; `addToList` also adds them
    // (to the first group) when they are not on the list yet.
    int AnswerAuthorization(const CString& id, bool grant, bool addToList);
    // How a request is put to the user. Called on the program's loop thread,
    // one request at a time and without the engine's lock; it must lead to
    // one AnswerAuthorization call (or none, to leave the request
    // unanswered), and may return before the user has answered. Without one
    // the engine shows the question dialog there (ShowAuthorizationQuestion),
    // which holds back the program's events until it is answered: a program
    // should hand the question to its window thread.
    using AuthorizationQuestion = std::function<void(const CString& id, const CString& reason)>;
    void SetAuthorizationQuestion(AuthorizationQuestion question);
    // The question dialog, run modally on the calling thread with no engine
    // lock held, then the answer sent: what a program's question hands to
    // its window thread. OK grants (and adds the asker when the box is
    // checked), back refuses. Returns what AnswerAuthorization returned.
    int ShowAuthorizationQuestion(const CString& id, const CString& reason);

    // Privacy lists (PrivacyLists.cpp).
    int AddContactToVisibleList(CString id);
    int AddContactToInvisibleList(CString id);
    int AddContactToIgnoreList(CString id);
    int DeleteContactFromVisibleList(CICQCLItem* entry);
    int DeleteContactFromInvisibleList(CICQCLItem* entry);
    int DeleteContactFromIgnoreList(CICQCLItem* entry);
    // Whether messages and requests from `id` are dropped.
    bool IsIgnored(const CString& id) const;
    // The window the engine's dialogs and questions belong to.
    HWND OwnerWindow() const;
    // The privacy lists menu (visible, invisible, ignore), each list
    // opening its page; window thread.
    void ShowPrivateLists();
    // The privacy list page that is open (null: none). It is sent
    // kPrivacyPageReload (posted) whenever a list changes.
    void SetPrivacyPage(HWND page);
    static constexpr UINT kPrivacyPageReload = WM_USER + 1;

    // Protocol settings and the user's menus (ProtocolSettings.cpp). The
    // window thread's dialogs edit a copy; a sign-in reads the settings on
    // another thread, so both directions go under the engine's lock.
    enum class SettingsPart { Options, Account, Connection };
    CICQSettings CopySettings() const;
    // Copies `part`'s members of `edited` into the engine's settings; new
    // options go to the server at once, or once the session is online.
    void StoreSettings(SettingsPart part, const CICQSettings& edited);
    // Sends the two privacy options; 1 when sent. Outside an online session
    // nothing is sent and the options go out once the session is online
    // (instead of the server's older copy replacing them).
    int UpdatePreferences();
    // Whether options wait to be sent at the next sign-on.
    bool OptionsWaiting() const;
    // The X-status picture and texts as they stand.
    CCapability GetCustomStatus() const;
    // Replaces the texts of the chosen X-status (sent with the next
    // answers; the announced picture does not change).
    void SetCustomStatusTexts(const CString& title, const CString& description);
    // Picture `index` with the texts the user last gave it this run, or its
    // default title.
    CCapability XStatusChoice(int index) const;
    // The windows the main menu opens; called on the window thread.
    enum class MainMenuWindow { PrivacyLists, OwnDetails, AddContact, AddGroup, Search, XStatus, Settings };
    void OpenFromMainMenu(MainMenuWindow window);
    // The X-status menu and the settings menu, made on first use with the
    // program's main window and shown over its owner window.
    void ShowStatusPicture();
    void ShowSettings();

protected:
    // Socket events (protocol loop thread).
    void OnConnect(int error) override;
    void OnReceive(int error) override;
    void ReceiveLocked();
    void OnSend(int error) override;
    void OnClose(int error) override;
    // Queued work: 1000 (sign-in, program loop) and the engine's own codes
    // on the protocol loop; everything else goes to CProtocol.
    void OnMessage(DWORD code, void* data) override;

    // The engine's error box: modal, top-most, error icon. The engine's
    // lock is let go while it is up, so the caller must look at the state
    // afresh afterwards; false when the engine began to close meanwhile (the
    // box was ended for it): the caller then returns without acting.
    bool Warning(const CString& text, const CString& caption);
    // A modal box as the engine shows them; on the engine's loops it is
    // ended when the engine is destroyed, and 0 is returned.
    int ShowBox(HWND owner, const CString& text, const CString& caption, UINT type);
    // Runs `show` (a modal box or dialog) the way ShowBox runs its box: the
    // engine's lock let go meanwhile, and on the engine's loops ended when
    // the engine is destroyed, `show`'s answer then dropped and 0 returned.
    int RunModal(const std::function<int()>& show);

private:
    friend class SignOnWatchdog;

    // Queued codes of the engine's own.
    static constexpr DWORD kCodeSignIn = 1000;      // program loop: data = status
    static constexpr DWORD kCodeLogoff = 1001;      // protocol loop
    static constexpr DWORD kCodeConnect = 1002;     // protocol loop: connect to the login server
    static constexpr DWORD kCodeCheckStall = 1003;  // protocol loop: is the sign-on overdue?
    static constexpr DWORD kCodeShutdown = 1004;    // protocol loop: close for destruction
    static constexpr DWORD kCodeRemoveContact = 1010;  // protocol loop: data = a detached CICQCLItem
    static constexpr DWORD kCodeFreeGroup = 1011;      // program loop, after OnGroupDelete: data = the group
    static constexpr DWORD kCodeAskAuthorization = 1012;  // program loop: put the next request to the user

    void OnLogin(unsigned short status);
    void StartConnect();
    // Asks for a connection to `host`; it is made once the current
    // protocol-loop event lets go of the lock (RunSocketWork), since the
    // connection manager and the name lookup may block for seconds.
    void RequestConnect(const CString& host, int port);
    // Takes the socket out of use; it is closed and freed outside the lock
    // (RunSocketWork). A requested connection is called off.
    void DropSocket();
    // Closes the sockets taken out of use and makes the requested
    // connection; called on the protocol loop without the engine's lock.
    void RunSocketWork();
    void CloseRetiredSockets();
    // Whether the calling thread is one of the loops the engine's boxes may
    // be ended on (its protocol loop, or the program's loop).
    bool OnEngineLoop() const;
    // Empties the assembly buffer for a new connection's stream.
    void ResetStream();
    // Makes the assembly buffer hold at least `needed` bytes; false when
    // the memory cannot be had.
    bool GrowAssembly(DWORD needed);
    void FailSignIn(int result);
    // Ends the session; `goodbye` sends the close frame first when the
    // server still holds the connection.
    int LogoffLocked(bool goodbye = true);
    void SignOnFrame(const BYTE* frame, int available);
    void SetStage(int stage);
    void TraceSnac(const CSNACPacket& snac) const;
    void EndSession(int result);
    void FinalSequence();
    void Channel2Receive(const BYTE* frame, int available);
    void Channel4Receive(const BYTE* frame, int available);
    void Family01Receive(const CSNACPacket& snac, const BYTE* frame, int available);
    void Family03Receive(const CSNACPacket& snac, const BYTE* frame, int available);
    void Family04Receive(const CSNACPacket& snac, const BYTE* frame, int available);
    // Answers another client's request for our X-status texts, when the
    // privacy settings let that client see us.
    void AnswerXtrazRequest(const class CSRV_CLIENT_ICBM& message);
    bool MayLearnOurXStatus(const CString& sender) const;
    void Family15Receive(const CSNACPacket& snac, const BYTE* frame, int available);
    // The contact item of `id`, made a temporary contact (and announced)
    // when the list has none.
    CICQCLItem* ContactForMessage(const CString& id);
    void DeliverMessage(CICQCLItem* item, const CString& text);
    // Lets go of the temporary contacts heard from longest ago, among those
    // that are silent, while more than kMostTemporaryContacts are kept;
    // `keep` is never let go. Engine and list locks held.
    void DropSilentStrangers(CICQCLItem* keep);
    bool IsSilentStranger(CICQCLItem* item) const;
    void CheckStall();
    void ClearPending();
    void ClearSSI();
    void LoadSSIInfo(const class CSRV_SSIxREPLY& reply);
    // Numbers and packs one packet and queues it whole for the connection;
    // false when there is no socket, the packet does not fit the buffer, or
    // the queue is full (the peer has stopped reading).
    bool Send(CICQPacket& packet, unsigned int bufferSize = 1024);
    // Hands the socket as much of the queue as it takes now.
    void FlushOutgoing();
    void SendPlainSnac(WORD family, WORD subtype, DWORD requestId, const BYTE* payload = nullptr,
                       WORD payloadSize = 0);
    void Trace(const char16_t* line) const;
    void InformationReply(const BYTE* frame, int available);
    void LoadUserInfo(WORD subtype, const BYTE* frame, int available);
    int UpdateUserInfo(DetailsPart part);
    void SearchResult(const CSRV_USER_FOUND& found);

    // Server-list editing helpers (ServerListEditing.cpp).
    void Family13Receive(const CSNACPacket& snac, const BYTE* frame, int available);
    // The first id that no record holds and no pending add has reserved.
    WORD FreeItemId() const;
    // Appends `record` to the pending list and sends its packet; false (and
    // nothing pending) when it cannot be sent.
    bool SendEdit(class CSSIEditInfo* record);
    void SendEditBracket(bool begin);
    bool SendGroupUpdate(class CICQCLGroup* group);
    void CompleteContactAdd(class CSSIEditInfo& record);
    void ApplyEdit(class CSSIEditInfo& record);
    void ApplyPush(WORD subtype, const struct SsiRecord& record);
    // Takes a contact out of the list at once and hands it to the removal
    // handshake; a group is deleted after the program has seen OnGroupDelete.
    void RemoveContactLater(CICQCLItem* item);
    void RemoveGroup(CICQCLGroup* group);
    void RunContactRemoval(CICQCLItem* item);
    // Deletes the removed items the program has released.
    void CollectRemovals();
    void FreeRemovals();
    // Authorization and privacy helpers.
    void AuthorizationRequestReceived(const CString& id, const CString& reason);
    void AskNextAuthorization();
    void AuthorizationReplyReceived(const CString& id, bool granted);
    int AddPrivacyRecord(CString id, int target);
    int DeletePrivacyRecord(CICQCLItem* entry, int target);
    void ApplyPrivacyAdd(class CSSIEditInfo& record);
    void ReloadPrivacyPage();
    // Writes the visibility into the privacy-settings record (adding the
    // record when there is none); unless `always`, only when it differs.
    void WriteVisibility(bool always);

    // Received messages posted to the program and not yet delivered.
    std::mutex m_undeliveredLock;
    std::set<ReceivedMessage*> m_undelivered;

    // Guards everything below; recursive because handlers call each other.
    mutable EngineLock m_lock;
    bool m_closing = false;  // the destructor has begun: queued work does nothing
    CSocket* m_pSocket = nullptr;
    // Sockets out of use, waiting to be closed outside the lock.
    std::vector<CSocket*> m_retiredSockets;
    // A connection asked for and not made yet; `attempt` tells a request
    // that was called off while it connected.
    struct ConnectRequest {
        CString host;
        int port = 0;
        int proxyType = 0;
        CString proxyHost;
        int proxyPort = 0;
        DWORD attempt = 0;
    };
    std::unique_ptr<ConnectRequest> m_connectRequest;
    DWORD m_connectAttempt = 0;
    // Threads showing one of the engine's boxes on the engine's loops.
    std::multiset<DWORD> m_boxThreads;
    std::atomic<DWORD> m_programLoopThread{0};
    // Bytes of whole packets the socket has not taken yet; emptied with the
    // connection.
    std::vector<BYTE> m_outgoing;
    CBuffer m_assembly;
    DWORD m_streamGeneration = 0;  // counts the streams the buffer has held
    WORD m_sequence;
    CString m_uin;
    CString m_password;
    CICQContactList m_contactList;
    WORD m_ownStatus = 0;
    BYTE m_visibility = 0;
    int m_sessionState = 0;
    int m_loginStage = 0;
    std::list<CSequenceInfo*> m_pending;
    int m_pendingCount = 0;
    CICQCLItem m_selfItem;
    int m_searchFlag = 0;
    std::vector<CUserInfo> m_results;
    WORD m_searchSequence = 0;     // the meta sequence of the running search
    DWORD m_searchActivity = 0;    // tick count of its start or last result
    DWORD m_searchTimeout = 30000;
    HWND m_resultWindow = nullptr;
    CICQSettings m_settings;
    bool m_passwordUnreadable = false;  // the stored password could not be opened
    // The login server's reply, kept per engine (two engines may sign in at once).
    CSRV_COOKIE m_cookie;
    DWORD m_signOnTimeout = 60000;
    DWORD m_stageStarted = 0;  // tick count when the current sign-on stage began
    // Counts the sign-ins started, so that a handler that let go of the lock
    // (a message box) can tell whether a newer one began meanwhile.
    DWORD m_signInCount = 0;
    // Whether a sign-on runs that the watchdog should time.
    std::atomic<bool> m_watching{false};
    std::unique_ptr<class SignOnWatchdog> m_watchdog;
    // Contacts handed to the program for removal, until it releases them.
    struct PendingRemoval {
        CICQCLItem* item;
        ContactRemoval* record;
    };
    std::list<PendingRemoval> m_removals;
    std::list<CICQCLGroup*> m_removedGroups;  // deleted once the program has seen them go
    // Incoming authorization requests, one put to the user at a time.
    std::list<std::pair<CString, CString>> m_authorizationRequests;
    bool m_asking = false;
    bool m_groupUpdateRefused = false;  // a group update could not be sent
    AuthorizationQuestion m_authorizationQuestion;
    HWND m_privacyPage = nullptr;  // the open privacy list page
    std::shared_ptr<class CPrivateListsDialog> m_privateLists;  // made on first use
    // Privacy options changed outside an online session: sent once online,
    // and the server's older copy does not replace them.
    bool m_optionsToSend = false;
    // Titles and descriptions the user gave the pictures this run, by index.
    std::map<int, std::pair<CString, CString>> m_xStatusTexts;
    // The list menus, made on first use (window thread); shared pointers
    // so that this header needs only their names.
    std::shared_ptr<class CStatusPictureDialog> m_statusPictureMenu;
    std::shared_ptr<class CSettingsDialog> m_settingsMenu;
    // Messages heard so far: orders the temporary contacts by when they last wrote.
    unsigned long long m_messagesHeard = 0;
};
