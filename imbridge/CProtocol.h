// The protocol object the program drives. A concrete protocol reports to the
// program only by posting events (CProtocolEventHandler.h) to the program's
// queue; the program's loop thread then calls the handler. The protocol's
// own socket events run on the loop it embeds.
#pragma once

#include "core/CMessageLoop.h"
#include "core/CTLV.h"
#include "imbridge/CAppContext.h"
#include "imbridge/CContactList.h"
#include "imbridge/CMenuInfo.h"
#include "imbridge/CProtocolEventHandler.h"
#include "net/CSocket.h"

class CDrawInfo;

class CProtocol : public CSocketEventHandler, public CMessageClient {
public:
    CProtocol(CMessageQueue* queue, CProtocolEventHandler* handler, CAppContext* context);
    // Virtual: the program may hold and delete a protocol by this interface.
    virtual ~CProtocol();
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    virtual BYTE GetProtocolID() const = 0;
    virtual CTLVCol GetPreferences() const = 0;
    virtual void SetPreferences(const CTLVCol& preferences) = 0;
    virtual CMenuInfo GetMenu() const = 0;
    virtual CMenuInfo GetStatusMenu() const = 0;
    virtual void DrawStatus(CDrawInfo& info) = 0;
    virtual int Logoff() = 0;
    virtual const CContactList& GetContactList() const = 0;
    virtual CString GetUserAlias() const = 0;

    // Posts an event to the program (any thread).
    void Post(ProtocolEvent code, void* data = nullptr);
    // The removal handshake: posts kEventContactDelete and waits (at most
    // 10 seconds) until the program has released `item`; true when it has.
    // Only then may the caller delete the item: after a time-out the
    // program may still hold it (BeginRemoval and IsReleased let a caller
    // keep watching).
    bool ReleaseFromProgram(CCLItem* item);
    // The handshake in parts: BeginRemoval posts the event and returns the
    // record, which the caller lets go of with DropRemoval.
    ContactRemoval* BeginRemoval(CCLItem* item);
    // Whether the program has released the item, waiting at most `milliseconds`.
    static bool IsReleased(ContactRemoval* removal, DWORD milliseconds);
    static void DropRemoval(ContactRemoval* removal);

protected:
    // Dispatches the program-side events; runs on the program's loop thread.
    void OnMessage(DWORD code, void* data) override;

    CMessageQueue* m_pEventQueue;
    CProtocolEventHandler* m_pHandler;
    CMessageLoop m_loop;
    CAppContext* m_pContext;
};
