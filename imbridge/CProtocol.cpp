/*
 * Connects a protocol to the program: events are posted to the program's queue and dispatched on
 * the program's loop thread to the event handler. The contact-removal handshake puts a heap record
 * between the protocol, which waits on a semaphore, and the dispatcher, which passes that
 * semaphore to the handler. Each side drops its hold once, and the second drop closes the
 * semaphore and frees the record.
 */
#include "imbridge/CProtocol.h"

CProtocol::CProtocol(CMessageQueue* queue, CProtocolEventHandler* handler, CAppContext* context)
    : m_pEventQueue(queue), m_pHandler(handler), m_pContext(context) {}

CProtocol::~CProtocol() = default;

void CProtocol::Post(ProtocolEvent code, void* data) {
    // The event is queued under this object as its CMessageClient, whose OnMessage is overridden
    // below.
    m_pEventQueue->AddMessage(static_cast<CMessageClient*>(this), code, data);
}

bool CProtocol::ReleaseFromProgram(CCLItem* item) {
    ContactRemoval* removal = BeginRemoval(item);
    // A time-out still drops this side's hold; if the dispatcher runs later, it frees the record
    // itself.
    bool released = IsReleased(removal, 10000);
    DropRemoval(removal);
    return released;
}

ContactRemoval* CProtocol::BeginRemoval(CCLItem* item) {
    auto* removal = new ContactRemoval;
    removal->item = item;
    removal->release = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    Post(kEventContactDelete, removal);
    return removal;
}

bool CProtocol::IsReleased(ContactRemoval* removal, DWORD milliseconds) {
    // A release once seen is remembered, so later calls return true without waiting again on a
    // semaphore that is released only once.
    if (!removal->released) removal->released = WaitForSingleObject(removal->release, milliseconds) == WAIT_OBJECT_0;
    return removal->released;
}

void CProtocol::DropRemoval(ContactRemoval* removal) {
    // The count starts at 2, and whichever of the waiter and the dispatcher drops second frees the
    // record.
    if (--removal->holders == 0) {
        CloseHandle(removal->release);
        delete removal;
    }
}

void CProtocol::OnMessage(DWORD code, void* data) {
    switch (code) {
    case kEventLogin:
        // The login result travels inside the pointer value itself, not behind it.
        m_pHandler->OnLogin(static_cast<int>(reinterpret_cast<intptr_t>(data)));
        break;
    case kEventLogoff:
        m_pHandler->OnLogoff();
        break;
    case kEventContactLogin:
        m_pHandler->OnContactLogin(static_cast<CCLItem*>(data));
        break;
    case kEventContactLogoff:
        m_pHandler->OnContactLogoff(static_cast<CCLItem*>(data));
        break;
    case kEventMessage: {
        ReceivedMessage* message = static_cast<ReceivedMessage*>(data);
        try {
            m_pHandler->OnReceivMessage(message->sender, 1, message->text);
        } catch (...) {
            // The message is freed on both paths, and the exception still propagates.
            delete message;
            throw;
        }
        delete message;
        break;
    }
    case kEventContactAdd:
        m_pHandler->OnContactAdd(static_cast<CCLItem*>(data));
        break;
    case kEventContactUpdate:
        m_pHandler->OnContactUpdate(static_cast<CCLItem*>(data));
        break;
    case kEventContactDelete: {
        ContactRemoval* removal = static_cast<ContactRemoval*>(data);
        try {
            m_pHandler->OnContactDelete(removal->item, removal->release);
        } catch (...) {
            // Even when the handler throws, the dispatcher lets go of its hold so the record is
            // not left behind.
            removal->delivered = true;
            DropRemoval(removal);
            throw;
        }
        removal->delivered = true;
        DropRemoval(removal);
        break;
    }
    case kEventMenuChanged:
        m_pHandler->OnMenuChanged();
        break;
    case kEventGroupAdd:
        m_pHandler->OnGroupAdd(static_cast<CCLGroup*>(data));
        break;
    case kEventGroupUpdate:
        m_pHandler->OnGroupUpdate(static_cast<CCLGroup*>(data));
        break;
    case kEventGroupDelete:
        m_pHandler->OnGroupDelete(static_cast<CCLGroup*>(data));
        break;
    default:
        break;  // codes outside 1-12 belong to a concrete protocol or to nobody
    }
}
