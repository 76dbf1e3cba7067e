// One demo contact: a real engine session signed in to the demo server, so
// what the program sees of it (status, X-status, messages) is what it would
// see of other people's clients.
#pragma once

#include <memory>
#include <string>

#include "core/CMessageLoop.h"
#include "imbridge/CAppContext.h"
#include "imbridge/CProtocolEventHandler.h"

class CSnacwire;

namespace demo {

struct ContactRole {
    std::string uin;
    std::string nick;            // the name the demo account's list gives it
    bool online = true;          // false: never signs in (keeps its messages)
    unsigned short status = 0;   // the engine's status value
    int xStatus = 0;             // X-status picture, 0 for none
    std::u16string xTitle, xDescription;
    bool echo = false;           // answers every message
    bool talker = false;         // says something now and then
};

class DemoContact : public CProtocolEventHandler {
public:
    // Prepares the engine for `role` with the server's login port and the
    // account's password; SignIn starts it.
    DemoContact(ContactRole role, unsigned short loginPort, const std::string& password);
    ~DemoContact();
    DemoContact(const DemoContact&) = delete;
    DemoContact& operator=(const DemoContact&) = delete;

    const ContactRole& Role() const { return m_role; }
    void SignIn();
    bool Online() const;
    void Say(const std::string& toUin, const char16_t* text);

    void OnLogin(int) override {}
    void OnLogoff() override {}
    void OnContactLogin(CCLItem*) override {}
    void OnContactLogoff(CCLItem*) override {}
    void OnContactAdd(CCLItem*) override {}
    void OnContactUpdate(CCLItem*) override {}
    void OnContactDelete(CCLItem*, HANDLE release) override;
    void OnGroupAdd(CCLGroup*) override {}
    void OnGroupUpdate(CCLGroup*) override {}
    void OnGroupDelete(CCLGroup*) override {}
    void OnReceivMessage(CCLItem* sender, int kind, CString text) override;
    void OnMenuChanged() override {}

    // The echo's answer to `text`.
    static std::u16string EchoOf(const std::u16string& text);

private:
    ContactRole m_role;
    CMessageLoop m_loop;
    CAppContext m_context;
    std::unique_ptr<CSnacwire> m_engine;
};

}  // namespace demo
