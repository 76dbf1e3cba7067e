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
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/CBuffer.h"
#include "imbridge/CProtocol.h"
#include "snacwire/CICQSettings.h"
#include "snacwire/EngineLock.h"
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

// Results reported through OnLogin besides 0 and the servers' codes.
constexpr int kLoginSessionClosed = -1;    // an established or connecting session closed
constexpr int kLoginReplyUnreadable = -2;  // the login server answered neither a cookie nor a code
constexpr int kLoginTimedOut = -3;         // a sign-on stage waited too long
constexpr int kLoginStreamBroken = -4;     // the server's byte stream cannot be framed
constexpr int kLoginServerListUnreadable = -5;  // not one record of the server list could be read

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
    void DrawStatus(CDrawInfo& info) override;
    int Logoff() override;
    const CContactList& GetContactList() const override { return m_contactList; }
    CString GetUserAlias() const override;

    // Starts a sign-in with `status` (engine value) or changes the status of
    // a running one; the work happens on the program's loop thread.
    virtual int Login(unsigned short status);
    // Sends `text` to the contact `id`.
    virtual int SendMessageW(const WCHAR* id, const WCHAR* text);

    CICQSettings& Settings() { return m_settings; }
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

protected:
    // Socket events (protocol loop thread).
    void OnConnect(int error) override;
    void OnReceive(int error) override;
    void OnSend(int error) override;
    void OnClose(int error) override;
    // Queued work: 1000 (sign-in, program loop) and the engine's own codes
    // on the protocol loop; everything else goes to CProtocol.
    void OnMessage(DWORD code, void* data) override;

    // The engine's error box: modal, top-most, error icon.
    void Warning(const CString& text, const CString& caption);

private:
    friend class SignOnWatchdog;

    // Queued codes of the engine's own.
    static constexpr DWORD kCodeSignIn = 1000;      // program loop: data = status
    static constexpr DWORD kCodeLogoff = 1001;      // protocol loop
    static constexpr DWORD kCodeConnect = 1002;     // protocol loop: connect to the login server
    static constexpr DWORD kCodeCheckStall = 1003;  // protocol loop: is the sign-on overdue?
    static constexpr DWORD kCodeShutdown = 1004;    // protocol loop: close for destruction

    void OnLogin(unsigned short status);
    void StartConnect();
    bool OpenSocket(const CString& host, int port, int& result);
    void DropSocket();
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
    void Family15Receive(const CSNACPacket& snac, const BYTE* frame, int available);
    // The contact item of `id`, made a temporary contact (and announced)
    // when the list has none.
    CICQCLItem* ContactForMessage(const CString& id);
    void DeliverMessage(CICQCLItem* item, const CString& text);
    // The nickname of the user's own details reply, for GetUserAlias.
    void ReadOwnNickname(const class CSRV_META_REPLY& reply);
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

    // Received messages posted to the program and not yet delivered.
    std::mutex m_undeliveredLock;
    std::set<ReceivedMessage*> m_undelivered;

    // Guards everything below; recursive because handlers call each other.
    mutable EngineLock m_lock;
    bool m_closing = false;  // the destructor has begun: queued work does nothing
    CSocket* m_pSocket = nullptr;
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
    CICQSettings m_settings;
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
};
