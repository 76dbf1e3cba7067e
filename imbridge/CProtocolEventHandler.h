// How a protocol reports to the program. Every report travels as a queued
// event (codes below) to the program's loop, whose thread makes the call.
#pragma once

#include <atomic>

#include "core/CString.h"

class CCLItem;
class CCLGroup;

class CProtocolEventHandler {
public:
    // 0 = signed in; otherwise an error code (-1: an established session closed).
    virtual void OnLogin(int result) = 0;
    virtual void OnLogoff() = 0;
    virtual void OnContactLogin(CCLItem* item) = 0;
    virtual void OnContactLogoff(CCLItem* item) = 0;
    virtual void OnContactAdd(CCLItem* item) = 0;
    virtual void OnContactUpdate(CCLItem* item) = 0;
    // The program drops every reference to `item`, then releases `release`
    // (a semaphore) once; the protocol deletes the item afterwards.
    virtual void OnContactDelete(CCLItem* item, HANDLE release) = 0;
    virtual void OnGroupAdd(CCLGroup* group) = 0;
    virtual void OnGroupUpdate(CCLGroup* group) = 0;
    virtual void OnGroupDelete(CCLGroup* group) = 0;
    // `kind` is always 1; the callee owns `text`.
    virtual void OnReceivMessage(CCLItem* sender, int kind, CString text) = 0;
    virtual void OnMenuChanged() = 0;

protected:
    ~CProtocolEventHandler() = default;
};

// The codes of the queued events, as CProtocol::OnMessage dispatches them.
enum ProtocolEvent : DWORD {
    kEventLogin = 1,          // data: the int result
    kEventLogoff = 2,
    kEventContactLogin = 3,   // data: CCLItem*
    kEventContactLogoff = 4,  // data: CCLItem*
    kEventMessage = 5,        // data: new ReceivedMessage, freed by the dispatcher
    kEventContactAdd = 6,     // data: CCLItem*
    kEventContactUpdate = 7,  // data: CCLItem*
    kEventContactDelete = 8,  // data: ContactRemoval, shared by the sender and the dispatcher
    kEventMenuChanged = 9,
    kEventGroupAdd = 10,      // data: CCLGroup*
    kEventGroupUpdate = 11,   // data: CCLGroup*
    kEventGroupDelete = 12,   // data: CCLGroup*
};

struct ReceivedMessage {
    CCLItem* sender;
    CString text;
};

// One removal handshake. The protocol and the program's dispatcher each
// hold the record; the last to let go frees it (CProtocol::DropRemoval), so
// a protocol that stopped waiting never leaves the dispatcher a dead record.
struct ContactRemoval {
    CCLItem* item;
    HANDLE release;
    std::atomic<int> holders{2};
    std::atomic<bool> delivered{false};  // the program's handler has run
    bool released = false;               // the protocol saw the release (its side only)
};
