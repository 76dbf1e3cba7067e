// The queued events between a protocol and the program: dispatch by code,
// the message record's release and the removal handshake.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "imbridge/CProtocol.h"

namespace {

// Records the name of each callback in the order it arrives; only OnMenuChanged sets `done`, so
// the tests post it last and wait on it.
class Handler final : public CProtocolEventHandler {
public:
    std::vector<std::string> calls;
    std::vector<int> logins;
    std::u16string lastText;
    bool releaseDeletes = true;
    // An auto-reset event, signalled once per OnMenuChanged.
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Handler() { CloseHandle(done); }

    // The login result is kept as well, to show the value posted through the pointer arrives as an
    // int.
    void OnLogin(int result) override { Record("OnLogin"), logins.push_back(result); }
    void OnLogoff() override { Record("OnLogoff"); }
    void OnContactLogin(CCLItem*) override { Record("OnContactLogin"); }
    void OnContactLogoff(CCLItem*) override { Record("OnContactLogoff"); }
    void OnContactAdd(CCLItem*) override { Record("OnContactAdd"); }
    void OnContactUpdate(CCLItem*) override { Record("OnContactUpdate"); }
    void OnContactDelete(CCLItem*, HANDLE release) override {
        Record("OnContactDelete");
        // Signalling the semaphore ends the removal handshake; with `releaseDeletes` false the
        // protocol's side would be left waiting.
        if (releaseDeletes) ReleaseSemaphore(release, 1, nullptr);
    }
    void OnGroupAdd(CCLGroup*) override { Record("OnGroupAdd"); }
    void OnGroupUpdate(CCLGroup*) override { Record("OnGroupUpdate"); }
    void OnGroupDelete(CCLGroup*) override { Record("OnGroupDelete"); }
    void OnReceivMessage(CCLItem*, int kind, CString text) override {
        Record("OnReceivMessage");
        // Every message posted in these tests is expected to arrive with kind 1.
        EXPECT_EQ(kind, 1);
        lastText = static_cast<const WCHAR*>(text);
    }
    void OnMenuChanged() override {
        Record("OnMenuChanged");
        SetEvent(done);
    }

private:
    int Record(const char* name) {
        calls.push_back(name);
        return 0;
    }
};

// A minimal concrete protocol: only the base class's event queue and removal handshake are
// exercised.
class Protocol final : public CProtocol {
public:
    using CProtocol::CProtocol;
    BYTE GetProtocolID() const override { return 9; }
    CTLVCol GetPreferences() const override { return {}; }
    void SetPreferences(const CTLVCol&) override {}
    CMenuInfo GetMenu() const override { return {}; }
    CMenuInfo GetStatusMenu() const override { return {}; }
    void DrawStatus(CDrawInfo&) override {}
    int Logoff() override { return 1; }
    const CContactList& GetContactList() const override { return list; }
    CString GetUserAlias() const override { return {}; }
    CContactList list;
};

}  // namespace

TEST(ProtocolEvents, EachCodeReachesItsHandlerInOrderAndUnknownCodesNothing) {
    Handler handler;
    CAppContext context;
    {
        CMessageLoop program;
        Protocol protocol(program.GetMessageQueue(), &handler, &context);
        // -1 travels as the pointer value and must reach OnLogin as -1.
        protocol.Post(kEventLogin, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
        // Codes 0, 13 and 999 go onto the queue directly, bypassing Post; the expected list has no
        // entry for them, so they must reach no handler.
        for (DWORD code : {0u, 13u, 999u}) program.GetMessageQueue()->AddMessage(&protocol, code, nullptr);
        // Contact deletion is left out here: it goes through the removal handshake, tested below.
        for (ProtocolEvent code : {kEventLogoff, kEventContactLogin, kEventContactLogoff, kEventContactAdd,
                                   kEventContactUpdate, kEventGroupAdd, kEventGroupUpdate, kEventGroupDelete})
            protocol.Post(code);
        // The record is allocated on the heap and handed over with the post; dispatching it must
        // free it.
        protocol.Post(kEventMessage, new ReceivedMessage{nullptr, CString(u"привет")});
        protocol.Post(kEventMenuChanged);
        // OnMenuChanged was posted last and events are handled in order, so once `done` is set
        // every earlier event has been handled.
        ASSERT_EQ(WaitForSingleObject(handler.done, 10000), WAIT_OBJECT_0);
    }
    std::vector<std::string> expected{"OnLogin",      "OnLogoff",        "OnContactLogin", "OnContactLogoff",
                                      "OnContactAdd", "OnContactUpdate", "OnGroupAdd",     "OnGroupUpdate",
                                      "OnGroupDelete", "OnReceivMessage", "OnMenuChanged"};
    EXPECT_EQ(handler.calls, expected);
    EXPECT_EQ(handler.logins, std::vector<int>{-1});
    EXPECT_EQ(handler.lastText, u"привет");  // and the record was freed (the sanitizer would say otherwise)
}

TEST(ProtocolEvents, RemovalHandshakeReturnsOnceTheProgramReleasedTheItem) {
    Handler handler;
    CAppContext context;
    CMessageLoop program;
    Protocol protocol(program.GetMessageQueue(), &handler, &context);
    DWORD start = GetTickCount();
    // Posts the removal and blocks until the handler releases the semaphore; the handler releases
    // it at once, so the call returns long before the time-out.
    protocol.ReleaseFromProgram(nullptr);
    EXPECT_LT(GetTickCount() - start, 9000u);  // did not wait for the time-out
    EXPECT_EQ(handler.calls, std::vector<std::string>{"OnContactDelete"});
}
