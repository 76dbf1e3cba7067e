// The sign-on: from the user's request, through the login server and the
// hand-over to the session server, to the final packets of the session.
#include <memory>

#include "core/CLocalizationManager.h"
#include "net/CHTTPProxySocket.h"
#include "net/CSOCKS4ProxySocket.h"
#include "net/CSOCKS5ProxySocket.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family01Service.h"
#include "snacwire/Family02Location.h"
#include "snacwire/Family04Messaging.h"
#include "snacwire/Family13ServerList.h"

namespace {

constexpr int kConnectInProgress = 10035;

struct FirstRequest {
    const char16_t* trace;
    WORD family;
    WORD subtype;
    SequenceKind kind;
};

const FirstRequest kFirstRequests[] = {
    {u"Send CLI_REQ_SELFINFO\n", 0x0001, 0x000E, kSeqSelfInfo},
    {u"Send CLI_SSI_RIGHTS_REQUEST\n", 0x0013, 0x0002, kSeqServerListRights},
    {u"Send CLI_SSI_REQUEST\n", 0x0013, 0x0004, kSeqServerList},
    {u"Send CLI_LOCATION_RIGHTS_REQ\n", 0x0002, 0x0002, kSeqLocationRights},
    {u"Send CLI_BUDDYLIST_RIGHTS_REQ\n", 0x0003, 0x0002, kSeqBuddyListRights},
    {u"Send CLI_ICBM_PARAM_REQ\n", 0x0004, 0x0004, kSeqMessageParameters},
    {u"Send CLI_PRIVACY_RIGHTS_REQ\n", 0x0009, 0x0002, kSeqPrivacyRights},
};

}  // namespace

int CSnacwire::Login(unsigned short status) {
    Trace(u"Start CSnacwire::Login\n");
    m_pEventQueue->AddMessage(this, kCodeSignIn, reinterpret_cast<void*>(static_cast<uintptr_t>(status)));
    return 1;
}

void CSnacwire::OnLogin(unsigned short status) {
    Trace(u"Start CSnacwire::OnLogin\n");
    EngineGuard guard(m_lock);
    if (m_sessionState == 0) {
        m_ownStatus = status;
        Post(kEventMenuChanged);
        if (m_settings.uin.GetLength() == 0 || m_settings.password.GetLength() == 0) {
            bool unreadable = m_passwordUnreadable && m_settings.password.GetLength() == 0;
            ShowBox(m_pContext ? m_pContext->hOwnerWnd : nullptr,
                    CLocalizationManager::GetString(unreadable ? IDS_PASSWORD_UNREADABLE_TEXT : IDS_NO_ACCOUNT_TEXT),
                    CLocalizationManager::GetString(IDS_NO_ACCOUNT_CAPTION), MB_ICONERROR);
            return;
        }
        ClearPending();
        ++m_signInCount;
        m_uin = m_settings.uin;
        m_selfItem.id = m_uin;
        m_password = m_settings.password;
        m_sessionState = 1;
        // Sockets live on the protocol loop, where their events run.
        m_loop.GetMessageQueue()->AddMessage(this, kCodeConnect, nullptr);
    } else if (status != m_ownStatus) {
        m_ownStatus = status;
        if (m_sessionState == 2) {
            CCLI_SETxSTATUS setStatus(0, NewRequestId(), 0x1000, status, true);
            Send(setStatus, 255);
        }
        Post(kEventMenuChanged);
    }
}

void CSnacwire::RequestConnect(const CString& host, int port) {
    DropSocket();
    ResetStream();  // a new connection's stream starts empty
    auto request = std::make_unique<ConnectRequest>();
    request->host = host;
    request->port = port;
    request->proxyType = m_settings.proxyType;
    request->proxyHost = m_settings.proxyHost;
    request->proxyPort = m_settings.proxyPort;
    request->attempt = ++m_connectAttempt;
    m_connectRequest = std::move(request);
    m_stageStarted = GetTickCount();
    m_watching = true;
}

void CSnacwire::StartConnect() {
    EngineGuard guard(m_lock);
    if (m_sessionState != 1 || m_loginStage != 0) return;  // logged off, or already under way
    RequestConnect(m_settings.serverHost, m_settings.serverPort);
    m_loginStage = 1;
}

void CSnacwire::ResetStream() {
    if (m_assembly.getDataMaxSize() > kAssemblySize) m_assembly = CBuffer(kAssemblySize);
    m_assembly.setDataPosRead(m_assembly.getDataStart());
    m_assembly.setDataPosWrite(m_assembly.getDataStart());
    ++m_streamGeneration;
}

void CSnacwire::DropSocket() {
    m_outgoing.clear();  // what the old connection did not take is not for the next
    m_connectRequest.reset();
    ++m_connectAttempt;  // a connection being made right now is not wanted either
    if (!m_pSocket) return;
    m_retiredSockets.push_back(m_pSocket);
    m_pSocket = nullptr;
}

void CSnacwire::CloseRetiredSockets() {
    std::vector<CSocket*> retired;
    {
        EngineGuard guard(m_lock);
        retired.swap(m_retiredSockets);
    }
    // A close may wait for the socket worker; nobody waits for it here.
    for (CSocket* socket : retired) {
        socket->Close();
        delete socket;
    }
}

void CSnacwire::RunSocketWork() {
    for (;;) {
        CloseRetiredSockets();
        std::unique_ptr<ConnectRequest> request;
        {
            EngineGuard guard(m_lock);
            request = std::move(m_connectRequest);
        }
        if (!request) return;
        // The connection manager and the name lookups (the server's, or the
        // proxy's) may take seconds: the lock is free meanwhile, and the
        // state is looked at again afterwards.
        CMessageQueue* queue = m_loop.GetMessageQueue();
        std::unique_ptr<CSocket> socket;
        UINT proxyPort = static_cast<UINT>(request->proxyPort);
        switch (request->proxyType) {
        case kProxyHttp: socket = std::make_unique<CHTTPProxySocket>(this, request->proxyHost, proxyPort, queue); break;
        case kProxySocks4: socket = std::make_unique<CSOCKS4ProxySocket>(this, request->proxyHost, proxyPort, queue); break;
        case kProxySocks5: socket = std::make_unique<CSOCKS5ProxySocket>(this, request->proxyHost, proxyPort, queue); break;
        default: socket = std::make_unique<CSocket>(this, queue); break;
        }
        int result = socket->Create(0, 1, nullptr);
        if (result == 0) result = socket->Connect(request->host, static_cast<UINT>(request->port));
        bool started = result == 0 || result == kConnectInProgress;
        // A proxy socket's 2 means the proxy could not be reached; the
        // program must not take it for the login server's code 2.
        if (!started && request->proxyType != kProxyNone && result == CProxySocket::kConnectFailed)
            result = kLoginProxyUnreachable;
        EngineGuard guard(m_lock);
        if (m_closing || request->attempt != m_connectAttempt || m_sessionState != 1) {
            m_retiredSockets.push_back(socket.release());  // called off meanwhile
            continue;
        }
        if (!started) {
            m_retiredSockets.push_back(socket.release());
            FailSignIn(result);
            continue;
        }
        m_pSocket = socket.release();
        m_stageStarted = GetTickCount();
    }
}

void CSnacwire::FailSignIn(int result) {
    DropSocket();
    m_loginStage = 0;
    m_watching = false;
    Post(kEventLogin, reinterpret_cast<void*>(static_cast<intptr_t>(result)));
    Post(kEventMenuChanged);
    m_sessionState = 0;
}

void CSnacwire::ClearPending() {
    for (CSequenceInfo* record : m_pending) delete record;
    m_pending.clear();
    m_pendingCount = 0;
}

void CSnacwire::CheckStall() {
    EngineGuard guard(m_lock);
    if (m_sessionState != 1 || GetTickCount() - m_stageStarted < m_signOnTimeout) return;
    Trace(u"Sign-on timed out\n");
    Post(kEventLogin, reinterpret_cast<void*>(static_cast<intptr_t>(kLoginTimedOut)));
    Post(kEventMenuChanged);
    m_sessionState = 0;
    LogoffLocked();
}

void CSnacwire::SetStage(int stage) {
    m_loginStage = stage;
    m_stageStarted = GetTickCount();
}

void CSnacwire::SignOnFrame(const BYTE* frame, int available) {
    switch (m_loginStage) {
    case 1: {
        CSRV_HELLO hello;
        if (!hello.Parse(frame, available)) return;
        Trace(u"Send CLI_IDENT\n");
        CCLI_IDENT ident(0, m_uin, m_password);
        Send(ident);
        // The password is not needed again for this sign-in: its copy goes.
        SecureZeroMemory(static_cast<WCHAR*>(m_password), sizeof(WCHAR) * static_cast<size_t>(m_password.GetLength()));
        m_password = CString();
        SetStage(2);
        return;
    }
    case 2: {
        // A fresh reply each time: nothing of an earlier sign-on is reused.
        CSRV_COOKIE reply;
        if (reply.Parse(frame, available)) {
            m_cookie = std::move(reply);
            Trace(u"Send CLI_GOODBYE\n");
            CICQPacket goodbye(4, 0, 0);
            Send(goodbye, 16);
            Trace(u"Disconnect\n");
            DropSocket();
            Trace(u"Connect to BOS server\n");
            RequestConnect(m_cookie.host, m_cookie.port);
            SetStage(3);
            return;
        }
        CSRV_AUTH_FAILED failed;
        if (!failed.Parse(frame, available)) return;
        // A reply with neither a cookie nor an error code must not read as
        // success (0) to the program.
        int code = failed.hasCode ? failed.code : kLoginReplyUnreadable;
        // The sign-in is over: the login connection, its stream and the
        // stage go now, so a second sign-in (which may start while the box
        // is up) begins from the start.
        DropSocket();
        ResetStream();
        m_loginStage = 0;
        m_watching = false;
        m_sessionState = 0;
        DWORD signIn = m_signInCount;
        if (!Warning(failed.hasCode ? AuthFailureText(failed.code) : CString(),
                     CLocalizationManager::GetString(IDS_AUTH_FAILED_CAPTION)))
            return;
        if (m_signInCount != signIn) return;  // a newer sign-in reports for itself
        Post(kEventLogin, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
        Post(kEventMenuChanged);
        return;
    }
    case 3: {
        CSRV_HELLO hello;
        if (!hello.Parse(frame, available)) return;
        Trace(u"Send CLI_COOKIE\n");
        CCLI_COOKIE cookie(0, m_cookie.cookie);
        Send(cookie);
        SetStage(4);
        return;
    }
    case 4: {
        CSRV_FAMILIES families;
        if (!families.Parse(frame, available)) return;
        Trace(u"Send CLI_FAMILIES_VERSIONS\n");
        CCLI_FAMILIES_VERSIONS versions(0, NewRequestId());
        Send(versions);
        SetStage(5);
        return;
    }
    case 5: {
        CSRV_FAMILIES_VERSIONS versions;
        if (!versions.Parse(frame, available)) return;
        Trace(u"Send CLI_RATES_REQUEST\n");
        CCLI_RATES_REQUEST rates(0, NewRequestId());
        Send(rates);
        SetStage(6);
        return;
    }
    case 6: {
        CSRV_RATE_LIMIT_INFO rates;
        if (!rates.Parse(frame, available)) return;
        Trace(u"Send CLI_RATES_ACK\n");
        CCLI_RATES_ACK ack(0, NewRequestId(), rates.classIds);
        Send(ack);
        SetStage(7);
        for (const FirstRequest& request : kFirstRequests) {
            if (request.kind == kSeqServerList) ClearSSI();
            DWORD requestId = NewRequestId();
            Trace(request.trace);
            m_pending.push_back(new CSequenceInfo(requestId, request.kind));
            ++m_pendingCount;
            SendPlainSnac(request.family, request.subtype, requestId);
        }
        return;
    }
    case 7: {
        CSNACPacket snac;
        if (snac.Parse(frame, available)) {
            TraceSnac(snac);
            auto found = m_pending.begin();
            while (found != m_pending.end() && (*found)->requestId != snac.requestId) ++found;
            if (found != m_pending.end()) {
                bool keep = false;
                if ((*found)->kind == kSeqServerList) {
                    CSRV_SSIxREPLY reply;
                    if (!reply.Parse(frame, available)) {
                        // Not one record could be read: an empty list would
                        // pass for the user's real one.
                        Trace(u"Server list unreadable\n");
                        EndSession(kLoginServerListUnreadable);
                        return;
                    }
                    if (!reply.complete) Trace(u"Server list reply cut short: keeping what was read\n");
                    LoadSSIInfo(reply);
                    keep = snac.MoreFollow();
                }
                if (!keep) {
                    delete *found;
                    m_pending.erase(found);
                    --m_pendingCount;
                }
            }
        }
        if (m_pendingCount == 0) FinalSequence();
        return;
    }
    default:
        return;
    }
}

void CSnacwire::FinalSequence() {
    Trace(u"All requests received\n");
    CCLI_SETUSERINFO userInfo(0, NewRequestId(), CCLI_SETUSERINFO::Form::SignOn);
    Send(userInfo);
    for (WORD channel : {1, 2, 4}) {
        CCLI_SETICBM parameters(0, NewRequestId(), channel);
        Send(parameters);
    }
    CCLI_SETxSTATUS status(0, NewRequestId(), 0x1000, m_ownStatus, true);
    Send(status);
    CCLI_READY ready(0, NewRequestId());
    Send(ready);
    if (m_visibility != 0) SetVisibility(m_visibility);
    SendPlainSnac(0x0013, 0x0007, NewRequestId());  // activate the server list
    const BYTE idle[4] = {0, 0, 0, 0};
    SendPlainSnac(0x0001, 0x0011, NewRequestId(), idle, sizeof idle);
    SetStage(8);
}
