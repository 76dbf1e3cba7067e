// The settings as the window thread's dialogs see them: copies taken and
// stored under the engine's lock, the privacy options sent to the server,
// and the texts of the extended status.
#include "snacwire/CSnacwire.h"
#include "snacwire/Family15UserInfo.h"
#include "snacwire/XStatus.h"

namespace {

// At most `limit` UTF-16 units, never ending inside a surrogate pair.
CString Cut(const CString& text, int limit) {
    if (text.GetLength() <= limit) return text;
    const WCHAR* units = text;
    int length = limit;
    if (length > 0 && units[length - 1] >= 0xD800 && units[length - 1] <= 0xDBFF) --length;
    return text.SubString(0, length);
}

}  // namespace

CICQSettings CSnacwire::CopySettings() const {
    EngineGuard guard(m_lock);
    return m_settings;
}

void CSnacwire::StoreSettings(SettingsPart part, const CICQSettings& edited) {
    EngineGuard guard(m_lock);
    switch (part) {
    case SettingsPart::Options:
        m_settings.authorizationRequired = edited.authorizationRequired;
        m_settings.webAware = edited.webAware;
        UpdatePreferences();
        return;
    case SettingsPart::Account:
        m_settings.uin = edited.uin;
        m_settings.password = edited.password;
        return;
    case SettingsPart::Connection:
        // Read by the next sign-in; a running session keeps its connection.
        m_settings.serverHost = edited.serverHost;
        m_settings.serverPort = edited.serverPort;
        m_settings.proxyHost = edited.proxyHost;
        m_settings.proxyPort = edited.proxyPort;
        m_settings.proxyType = edited.proxyType;
        return;
    }
}

int CSnacwire::UpdatePreferences() {
    EngineGuard guard(m_lock);
    if (m_sessionState != 2) {
        // The next sign-on's own details would otherwise bring back the
        // server's old options without a word.
        m_optionsToSend = true;
        return 0;
    }
    CTLVCol tlvs;
    tlvs.push_back(CTLV(0x02F8, static_cast<BYTE>(m_settings.authorizationRequired == 0 ? 1 : 0)));
    tlvs.push_back(CTLV(0x030C, static_cast<BYTE>(m_settings.webAware ? 1 : 0)));
    CCLI_META_INFO_REQ request(0, NewRequestId(), UinNumber(m_uin), static_cast<WORD>(Random()), tlvs);
    if (!Send(request)) {
        m_optionsToSend = true;
        return 0;
    }
    return 1;
}

bool CSnacwire::OptionsWaiting() const {
    EngineGuard guard(m_lock);
    return m_optionsToSend;
}

CCapability CSnacwire::GetCustomStatus() const {
    EngineGuard guard(m_lock);
    return m_settings.xStatus;
}

void CSnacwire::SetCustomStatusTexts(const CString& title, const CString& description) {
    EngineGuard guard(m_lock);
    int index = XStatusIndex(m_settings.xStatus.GetIdentifier());
    if (index <= 0) return;
    CString shortTitle = Cut(title, kXStatusTextMax);
    CString shortDescription = Cut(description, kXStatusTextMax);
    m_xStatusTexts[index] = {shortTitle, shortDescription};
    m_settings.xStatus = CCapability(XStatusIdentifier(index), shortTitle, shortDescription);
}

CCapability CSnacwire::XStatusChoice(int index) const {
    EngineGuard guard(m_lock);
    auto edited = m_xStatusTexts.find(index);
    if (index <= 0 || index >= kXStatusCount || edited == m_xStatusTexts.end()) return XStatusRecord(index);
    return CCapability(XStatusIdentifier(index), edited->second.first, edited->second.second);
}
