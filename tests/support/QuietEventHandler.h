// A program side that ignores every protocol event (and releases removed
// contacts at once); benchmarks and tests override the events they watch.
#pragma once

#include "imbridge/CProtocolEventHandler.h"

class QuietEventHandler : public CProtocolEventHandler {
public:
    virtual ~QuietEventHandler() = default;
    void OnLogin(int) override {}
    void OnLogoff() override {}
    void OnContactLogin(CCLItem*) override {}
    void OnContactLogoff(CCLItem*) override {}
    void OnContactAdd(CCLItem*) override {}
    void OnContactUpdate(CCLItem*) override {}
    void OnContactDelete(CCLItem*, HANDLE release) override { ReleaseSemaphore(release, 1, nullptr); }
    void OnGroupAdd(CCLGroup*) override {}
    void OnGroupUpdate(CCLGroup*) override {}
    void OnGroupDelete(CCLGroup*) override {}
    void OnReceivMessage(CCLItem*, int, CString) override {}
    void OnMenuChanged() override {}
};
