/*
 * Drives one demo contact through a real CSnacwire engine. The constructor hands the engine this
 * object as its event handler, plus its own message loop queue and context, then fills in the
 * login settings and, for a role with an X-status, sets the picture and texts before any sign-in.
 * SignIn logs in only roles marked online. Echo roles answer each incoming message with EchoOf's
 * text, and a contact deletion releases the semaphore the engine passes.
 */
#include "tools/demoserver/DemoContact.h"

#include "snacwire/CSnacwire.h"

namespace demo {

namespace {

CString Wide(const std::string& text) {
    std::u16string wide(text.begin(), text.end());  // numbers and generated passwords: ASCII
    return CString(wide.c_str());
}

}  // namespace

DemoContact::DemoContact(ContactRole role, unsigned short loginPort, const std::string& password)
    : m_role(std::move(role)) {
    m_engine = std::make_unique<CSnacwire>(this, m_loop.GetMessageQueue(), &m_context);
    m_engine->EditSettings([&](CICQSettings& settings) {
        settings.uin = Wide(m_role.uin);
        settings.password = Wide(password);
        settings.serverHost = CString(u"127.0.0.1");
        settings.serverPort = loginPort;
    });
    // Through the engine's own calls, as a user choosing them would: the
    // sign-on then announces the picture and answers with the texts.
    if (m_role.xStatus > 0) {
        m_engine->SetCustomStatus(1, m_engine->XStatusChoice(m_role.xStatus));
        m_engine->SetCustomStatusTexts(CString(m_role.xTitle.c_str()), CString(m_role.xDescription.c_str()));
    }
}

// Destroys the engine first, while the loop and context it was handed still exist.
DemoContact::~DemoContact() { m_engine.reset(); }

void DemoContact::SignIn() {
    if (m_role.online) m_engine->Login(m_role.status);
}

bool DemoContact::Online() const { return m_engine->GetSessionState() == 2; }

void DemoContact::Say(const std::string& toUin, const char16_t* text) { m_engine->SendMessageW(Wide(toUin), text); }

void DemoContact::OnContactDelete(CCLItem*, HANDLE release) { ReleaseSemaphore(release, 1, nullptr); }

void DemoContact::OnReceivMessage(CCLItem* sender, int, CString text) {
    if (!m_role.echo || !sender) return;
    std::u16string answer = EchoOf(std::u16string(static_cast<const WCHAR*>(text)));
    m_engine->SendMessageW(sender->GetID(), answer.c_str());
}

std::u16string DemoContact::EchoOf(const std::u16string& text) { return u"You said: " + text + u" :-)"; }

}  // namespace demo
