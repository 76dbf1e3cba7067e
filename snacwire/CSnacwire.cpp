#include "snacwire/CSnacwire.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "core/CLocalizationManager.h"
#include "snacwire/CICQPacket.h"
#include "snacwire/Family15Meta.h"

// Wakes the protocol loop twice a second while a sign-on runs, so that a
// stage that waits too long is given up even when nothing arrives.
class SignOnWatchdog {
public:
    explicit SignOnWatchdog(CSnacwire& engine)
        : m_engine(engine), m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~SignOnWatchdog() {
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_stop);
    }

private:
    static DWORD Run(LPVOID self) {
        auto* watchdog = static_cast<SignOnWatchdog*>(self);
        while (WaitForSingleObject(watchdog->m_stop, 500) == WAIT_TIMEOUT)
            if (watchdog->m_engine.m_watching)
                watchdog->m_engine.m_loop.GetMessageQueue()->AddMessage(&watchdog->m_engine,
                                                                        CSnacwire::kCodeCheckStall, nullptr);
        return 0;
    }
    CSnacwire& m_engine;
    HANDLE m_stop;
    HANDLE m_thread;
};

CSnacwire::CSnacwire(CProtocolEventHandler* handler, CMessageQueue* queue, CAppContext* context)
    : CProtocol(queue, handler, context),
      m_assembly(kAssemblySize),
      m_selfItem(this, CString(), 0, CTLVCol(), 0) {
    SeedRandom(GetTickCount());
    m_sequence = static_cast<WORD>(Random() % 32768);
    m_watchdog = std::make_unique<SignOnWatchdog>(*this);
}

CSnacwire::~CSnacwire() {
    m_watchdog.reset();
    {
        // From here on queued work does nothing, and a box the engine shows
        // on one of its loops is ended (its answer is dropped): the box may
        // wait for a user who is gone, and its handler holds this engine.
        EngineGuard guard(m_lock);
        m_closing = true;
        for (DWORD thread : m_boxThreads) PostThreadMessageW(thread, WM_QUIT, 0, 0);
    }
    // While the destructor waits for the loops, what other threads send to
    // this thread's windows is answered: a box being opened over one of
    // them, or a program handler, may be waiting for that.
    auto answerSent = [] {
        MSG message;
        PeekMessageW(&message, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE);
    };
    // The socket's events run on the protocol loop: close it there, then
    // drop whatever is still queued for the engine.
    HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_loop.GetMessageQueue()->AddMessage(this, kCodeShutdown, closed);
    while (WaitForSingleObject(closed, 50) == WAIT_TIMEOUT) answerSent();
    CloseHandle(closed);
    m_loop.GetMessageQueue()->UnregisterMessageClient(this);
    // Work that slipped in after the shutdown did nothing (m_closing), but
    // one such call may still be finishing on the protocol loop.
    while (!WaitForDelivery(m_loop.GetMessageQueue(), 50)) answerSent();
    m_pEventQueue->UnregisterMessageClient(this);
    // An event being delivered to the engine on the program's loop must
    // finish before the engine goes, however long the program takes: a
    // bounded wait would free the engine under it. The engine's own boxes
    // there have been ended.
    while (!WaitForDelivery(m_pEventQueue, 50)) answerSent();
    FreeRemovals();
    // Received messages the program never got were dropped with the queue.
    {
        std::lock_guard<std::mutex> guard(m_undeliveredLock);
        for (ReceivedMessage* message : m_undelivered) delete message;
        m_undelivered.clear();
    }
    for (CSocket* socket : m_retiredSockets) delete socket;
    m_retiredSockets.clear();
    ClearPending();
}

const CICQSettings CSnacwire::GetSettings() const {
    EngineGuard guard(m_lock);
    return m_settings;
}

void CSnacwire::SetSettings(const CICQSettings& settings) {
    EngineGuard guard(m_lock);
    m_settings = settings;
}

void CSnacwire::EditSettings(const std::function<void(CICQSettings&)>& edit) {
    EngineGuard guard(m_lock);
    edit(m_settings);
}

void CSnacwire::Trace(const char16_t* line) const { OutputDebugStringW(line); }

int CSnacwire::GetSessionState() const {
    EngineGuard guard(m_lock);
    return m_sessionState;
}

int CSnacwire::GetLoginStage() const {
    EngineGuard guard(m_lock);
    return m_loginStage;
}

WORD CSnacwire::GetOwnStatus() const {
    EngineGuard guard(m_lock);
    return m_ownStatus;
}

BYTE CSnacwire::GetVisibility() const {
    EngineGuard guard(m_lock);
    return m_visibility;
}

WORD CSnacwire::GetSequence() {
    EngineGuard guard(m_lock);
    m_sequence = m_sequence == 0x8000 ? 0 : static_cast<WORD>(m_sequence + 1);
    return m_sequence;
}

DWORD CSnacwire::NewRequestId() {
    // Never the id of a request still waiting: its answer would go astray.
    EngineGuard guard(m_lock);
    for (;;) {
        DWORD id = Random() % 0x8000;
        if (std::none_of(m_pending.begin(), m_pending.end(), [id](CSequenceInfo* p) { return p->requestId == id; }))
            return id;
    }
}

DWORD CSnacwire::UinNumber(const CString& uin) {
    uint64_t number = 0;
    for (const WCHAR* p = uin; *p; ++p) {
        if (*p < u'0' || *p > u'9') return 0;
        number = number * 10 + static_cast<uint64_t>(*p - u'0');
        if (number > 0xFFFFFFFFu) return 0;
    }
    return static_cast<DWORD>(number);
}

bool CSnacwire::Send(CICQPacket& packet, unsigned int bufferSize) {
    EngineGuard guard(m_lock);
    if (!m_pSocket) return false;
    std::vector<BYTE> buffer(bufferSize);
    // Numbered and queued under one lock, so the wire carries the numbers in order.
    WORD sequence = m_sequence;
    packet.sequence = GetSequence();
    unsigned int size = packet.Pack(buffer.data(), bufferSize);
    if (size == 0 || m_outgoing.size() + size > kSendQueueLimit) {
        m_sequence = sequence;  // the number was not used: the stream has no gap
        if (size != 0) Trace(u"Send queue full\n");
        return false;
    }
    // A packet goes into the queue whole or not at all; the socket takes
    // from its front as much as it can, now and on each ready-to-send event.
    m_outgoing.insert(m_outgoing.end(), buffer.data(), buffer.data() + size);
    SecureZeroMemory(buffer.data(), size);  // the sign-on's packets carry the password
    FlushOutgoing();
    return true;
}

void CSnacwire::FlushOutgoing() {
    while (m_pSocket && !m_outgoing.empty()) {
        int taken = m_pSocket->Send(m_outgoing.data(), static_cast<int>(m_outgoing.size()), 0);
        if (taken <= 0) return;  // full for now (or broken: the close event follows)
        m_outgoing.erase(m_outgoing.begin(), m_outgoing.begin() + taken);
    }
}

void CSnacwire::SendPlainSnac(WORD family, WORD subtype, DWORD requestId, const BYTE* payload, WORD payloadSize) {
    class PlainSnac : public CClientPacket<CSNACPacket> {
    public:
        PlainSnac(WORD family, WORD subtype, DWORD requestId, const BYTE* payload, WORD size)
            : CClientPacket(0, 0, family, subtype, 0, requestId), m_payload(payload), m_size(size) {}
        unsigned int Pack(BYTE* out, unsigned int capacity) override {
            ByteWriter writer(out, capacity);
            WriteHeaders(writer);
            writer.PutBytes(m_payload, m_size);
            return FinishFrame(writer);
        }

    private:
        const BYTE* m_payload;
        WORD m_size;
    } snac(family, subtype, requestId, payload, payloadSize);
    Send(snac);
}

bool CSnacwire::Warning(const CString& text, const CString& caption) {
    HWND owner;
    {
        EngineGuard guard(m_lock);
        owner = m_pContext ? m_pContext->hMainWnd : nullptr;
        // The innermost first child of the top-most window. Without a
        // desktop window to start from, the top of the z-order is found
        // from the main window.
        HWND desktop = GetDesktopWindow();
        HWND top = desktop ? GetWindow(desktop, GW_CHILD) : owner ? GetWindow(owner, GW_HWNDFIRST) : nullptr;
        for (HWND window = top; window; window = GetWindow(window, GW_CHILD)) owner = window;
    }
    return ShowBox(owner, text, caption, MB_ICONERROR | MB_TOPMOST) != 0;
}

bool CSnacwire::OnEngineLoop() const {
    DWORD thread = GetCurrentThreadId();
    return thread == m_loop.GetThreadId() || thread == m_programLoopThread.load();
}

int CSnacwire::ShowBox(HWND owner, const CString& text, const CString& caption, UINT type) {
    return RunModal([&] { return MessageBoxW(owner, text, caption, type); });
}

int CSnacwire::RunModal(const std::function<int()>& show) {
    EngineGuard guard(m_lock);
    bool endable = OnEngineLoop();
    if (endable) {
        if (m_closing) return 0;
        // The thread's message queue must exist before the destructor may
        // post to it (a peek makes it).
        MSG message;
        PeekMessageW(&message, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE);
        m_boxThreads.insert(GetCurrentThreadId());
    }
    // The box is modal and may stay a long time: other threads may use the
    // engine meanwhile. Callers may hold the lock.
    int depth = m_lock.ReleaseAll();
    // Sockets given up before the box need not wait for the user either.
    if (GetCurrentThreadId() == m_loop.GetThreadId()) CloseRetiredSockets();
    int answer = show();
    m_lock.Reacquire(depth);
    if (!endable) return answer;
    m_boxThreads.erase(m_boxThreads.find(GetCurrentThreadId()));
    if (!m_closing) return answer;
    // The destructor ended the box with a quit message, which the box put
    // back for the loop that would come next: it is not the loop's.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return 0;
}

CString CSnacwire::GetUserAlias() const {
    // The sign-in and the details reply rewrite the own item on other threads.
    EngineGuard guard(m_lock);
    return const_cast<CICQCLItem&>(m_selfItem).GetName();
}

CICQCLItem* CSnacwire::GetCLItem(const CString& id) const {
    EngineGuard guard(m_lock);
    ContactListGuard listGuard(m_contactList);
    // Detail-only items are the details page's alone: nothing else finds them.
    return m_contactList.FindItem(id, false);
}

CICQCLGroup* CSnacwire::GetCLGroup(CICQCLItem* item) const {
    EngineGuard guard(m_lock);
    return static_cast<CICQCLGroup*>(m_contactList.GetGroup(item));
}
