// The running session: the receive pump, the channel handlers, the close
// and log-off paths, and the engine's queued work.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/CLocalizationManager.h"
#include "snacwire/CSnacwire.h"
#include "snacwire/Family02Location.h"

void CSnacwire::OnMessage(DWORD code, void* data) {
    if (code == kCodeSignIn || code == kCodeAskAuthorization)
        m_programLoopThread = GetCurrentThreadId();  // where the program's loop runs the engine's boxes
    if (code == kEventMessage) {
        // Delivered to the program: no longer the engine's to free.
        std::lock_guard<std::mutex> guard(m_undeliveredLock);
        m_undelivered.erase(static_cast<ReceivedMessage*>(data));
    } else if (code >= kCodeSignIn && code != kCodeShutdown) {
        // The engine's own work; none of it runs once shutdown has begun,
        // but what a message carries is still the engine's to free.
        EngineGuard guard(m_lock);
        if (m_closing) {
            if (code == kCodeRemoveContact) delete static_cast<CICQCLItem*>(data);
            if (code == kCodeFreeGroup) {
                m_removedGroups.remove(static_cast<CICQCLGroup*>(data));
                delete static_cast<CICQCLGroup*>(data);
            }
            return;
        }
    }
    switch (code) {
    case kCodeSignIn:
        OnLogin(static_cast<unsigned short>(reinterpret_cast<uintptr_t>(data) & 0xFFFF));
        return;
    case kCodeLogoff: {
        {
            EngineGuard guard(m_lock);
            LogoffLocked();
        }
        RunSocketWork();
        return;
    }
    case kCodeConnect:
        StartConnect();
        RunSocketWork();
        return;
    case kCodeCheckStall:
        CheckStall();
        RunSocketWork();
        return;
    case kCodeShutdown: {
        {
            EngineGuard guard(m_lock);
            m_closing = true;
            DropSocket();
        }
        CloseRetiredSockets();
        // Signalled only once the lock is let go: the destructor may go on
        // (and destroy the lock) the moment it sees this.
        SetEvent(static_cast<HANDLE>(data));
        return;
    }
    case kCodeRemoveContact:
        RunContactRemoval(static_cast<CICQCLItem*>(data));
        return;
    case kCodeFreeGroup: {
        EngineGuard guard(m_lock);
        m_removedGroups.remove(static_cast<CICQCLGroup*>(data));
        delete static_cast<CICQCLGroup*>(data);
        return;
    }
    case kCodeAskAuthorization:
        AskNextAuthorization();
        return;
    case kEventContactDelete:
        CProtocol::OnMessage(code, data);
        CollectRemovals();  // the program has usually let go by now
        return;
    default:
        CProtocol::OnMessage(code, data);
    }
}

void CSnacwire::OnConnect(int error) {
    {
        EngineGuard guard(m_lock);
        if (error == 0) {
            Trace(u"Start CSnacwire::OnConnect\n");
            return;
        }
        FailSignIn(error);
    }
    RunSocketWork();
}

void CSnacwire::OnSend(int error) {
    if (error) return;
    EngineGuard guard(m_lock);
    FlushOutgoing();
}

void CSnacwire::TraceSnac(const CSNACPacket& snac) const {
    char text[48];
    std::snprintf(text, sizeof text, "Received SNAC(%x,%x)\n", snac.family, snac.subtype);
    Trace(CString(text, static_cast<int>(std::char_traits<char>::length(text)), 1252));
}

void CSnacwire::EndSession(int result) {
    if (m_sessionState != 0) {
        Post(kEventLogin, reinterpret_cast<void*>(static_cast<intptr_t>(result)));
        Post(kEventMenuChanged);
        m_sessionState = 0;
    }
    LogoffLocked(false);  // the connection is gone or unusable: nothing to say
}

bool CSnacwire::GrowAssembly(DWORD needed) {
    // Keeps the unread bytes at the start of a buffer that holds `needed`.
    m_assembly.ShiftReadedData();
    if (needed <= m_assembly.getDataMaxSize()) return true;
    CBuffer larger(needed);
    if (!larger.getDataStart()) return false;
    DWORD unread = m_assembly.getDataSize();
    std::memcpy(larger.getDataStart(), m_assembly.getDataStart(), unread);
    larger.incDataPosWrite(unread);
    m_assembly = larger;
    return true;
}

void CSnacwire::OnReceive(int error) {
    Trace(u"Start CSnacwire::OnReceive\n");
    if (error) return;
    ReceiveLocked();
    // A connection the frames asked for (or gave up) is made (or closed)
    // outside the lock.
    RunSocketWork();
}

void CSnacwire::ReceiveLocked() {
    EngineGuard guard(m_lock);
    // Take everything the socket holds: it may buffer more than one batch fits.
    while (m_pSocket) {
        DWORD room = m_assembly.getDataMaxSize() - m_assembly.getDataSize();
        int received = room ? m_pSocket->Receive(m_assembly.getDataPosWrite(), static_cast<int>(room), 0) : 0;
        if (received <= 0) break;
        m_assembly.incDataPosWrite(static_cast<DWORD>(received));

        for (;;) {
            const BYTE* at = reinterpret_cast<const BYTE*>(m_assembly.getDataPosRead());
            int available = static_cast<int>(m_assembly.getDataPosWrite() - m_assembly.getDataPosRead());
            if (available == 0) break;
            // A stream that does not start a frame can never be read: end
            // the connection instead of waiting for ever.
            if (at[0] != kFrameStart) {
                Trace(u"Broken frame stream\n");
                ResetStream();
                EndSession(kLoginStreamBroken);
                return;
            }
            CICQPacket frame;
            bool complete = frame.Parse(at, available) != 0;
            if (!complete) {
                // Any frame the length field allows is assembled: the
                // buffer grows to the frame (at most 6 + 65,535 bytes).
                if (available >= static_cast<int>(kFrameHeaderSize) &&
                    !GrowAssembly(kFrameHeaderSize + frame.length)) {
                    Trace(u"No room for a frame\n");
                    ResetStream();
                    EndSession(kLoginStreamBroken);
                    return;
                }
                break;
            }
            DWORD stream = m_streamGeneration;
            if (m_loginStage >= 1 && m_loginStage <= 7) {
                SignOnFrame(at, available);
            } else if (m_loginStage == 8) {
                if (frame.channel == 2)
                    Channel2Receive(at, available);
                else if (frame.channel == 4)
                    Channel4Receive(at, available);
            }
            // A handler that moved to a new connection emptied the buffer:
            // nothing of the old stream is left to consume.
            if (stream != m_streamGeneration) break;
            m_assembly.incDataPosRead(kFrameHeaderSize + frame.length);
        }
        m_assembly.ShiftReadedData();
    }
}

void CSnacwire::Channel2Receive(const BYTE* frame, int available) {
    CSNACPacket snac;
    if (!snac.Parse(frame, available)) return;
    TraceSnac(snac);
    switch (snac.family) {
    case 0x0001: Family01Receive(snac, frame, available); break;
    case 0x0003: Family03Receive(snac, frame, available); break;
    case 0x0004: Family04Receive(snac, frame, available); break;
    case 0x0013: Family13Receive(snac, frame, available); break;
    case 0x0015: Family15Receive(snac, frame, available); break;
    default: break;
    }
}

void CSnacwire::Channel4Receive(const BYTE* frame, int available) {
    CICQPacket header;
    if (!header.Parse(frame, available)) return;
    CTLVCol tlvs;
    tlvs.Unpack(frame + kFrameHeaderSize, header.length);
    const CTLV* reason = tlvs.GetTLV(0x0009);
    if (!reason) return;
    bool elsewhere = reason->GetDataLength() >= 2 && CBuffer::Unpack16(reason->GetData()) == 0x0001;
    DWORD signIn = m_signInCount;
    if (!Warning(CLocalizationManager::GetString(elsewhere ? IDS_OTHER_LOGIN_TEXT : IDS_DISCONNECTED_TEXT),
                 CLocalizationManager::GetString(elsewhere ? IDS_OTHER_LOGIN_CAPTION : IDS_DISCONNECTED_CAPTION)))
        return;
    // The session the server closed may have been ended (or followed by a
    // new sign-in) while the box was up: only that session is closed.
    if (m_signInCount != signIn || m_sessionState == 0) return;
    LogoffLocked();  // says goodbye, then closes
}

void CSnacwire::OnClose(int) {
    Trace(u"Start CSnacwire::OnClose\n");
    {
        EngineGuard guard(m_lock);
        EndSession(kLoginSessionClosed);
    }
    RunSocketWork();
}

int CSnacwire::Logoff() {
    // Sockets are closed on the protocol loop, never under one of its events.
    if (GetCurrentThreadId() != m_loop.GetThreadId()) {
        m_loop.GetMessageQueue()->AddMessage(this, kCodeLogoff, nullptr);
        return 1;
    }
    int result;
    {
        EngineGuard guard(m_lock);
        result = LogoffLocked();
    }
    RunSocketWork();
    return result;
}

int CSnacwire::LogoffLocked(bool goodbye) {
    // A connection the server still holds is left as real clients leave it:
    // with an empty close frame (channel 4), handed to the socket before it
    // closes.
    if (goodbye && m_pSocket && m_loginStage >= 2) {
        Trace(u"Send CLI_GOODBYE\n");
        CICQPacket frame(4, 0, 0);
        Send(frame, 16);
        FlushOutgoing();
    }
    DropSocket();
    ContactListGuard listGuard(m_contactList);
    m_contactList.ForEachContact([this](CICQCLItem* item) {
        if (item->IsOnline()) {
            item->online = 0;
            Post(kEventContactLogoff, item);
        }
    });
    if (m_sessionState != 0) Post(kEventLogoff);
    m_sessionState = 0;
    m_loginStage = 0;
    m_searchFlag = 0;
    m_watching = false;
    Post(kEventMenuChanged);
    return 1;
}

void CSnacwire::SetVisibility(BYTE visibility) {
    EngineGuard guard(m_lock);
    m_visibility = visibility;
    WriteVisibility(true);
    Post(kEventMenuChanged);
}

void CSnacwire::SetCustomStatus(int flag, const CCapability& xstatus) {
    EngineGuard guard(m_lock);
    m_settings.xStatusFlag = flag;
    m_settings.xStatus = xstatus;
    // Announced only to the session server once the sign-on is through: the
    // online notice announces what was stored meanwhile.
    if (m_sessionState == 0 || m_loginStage < 8) return;
    CCLI_SETUSERINFO userInfo(0, NewRequestId(),
                              flag ? CCLI_SETUSERINFO::Form::Extended : CCLI_SETUSERINFO::Form::Short,
                              xstatus.GetIdentifier());
    Send(userInfo);
}
