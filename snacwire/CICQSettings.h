// The engine's settings: account, login server, proxy, the two privacy
// options and the extended status.
#pragma once

#include "core/CString.h"
#include "snacwire/Capabilities.h"

// Proxy types as the settings store them.
constexpr int kProxyNone = 0;
constexpr int kProxyHttp = 2;
constexpr int kProxySocks4 = 3;
constexpr int kProxySocks5 = 5;

class CICQSettings {
public:
    CICQSettings() = default;
    CICQSettings(const CICQSettings&) = default;
    CICQSettings& operator=(const CICQSettings&) = default;
    virtual ~CICQSettings() = default;

    // The network's login server.
    static constexpr const char16_t* kDefaultServerHost = u"login.icq.com";
    static constexpr int kDefaultServerPort = 5190;

    CString uin;
    CString password;
    CString serverHost{kDefaultServerHost};
    int serverPort = kDefaultServerPort;
    int proxyType = kProxyNone;
    CString proxyHost;
    int proxyPort = 0;
    int authorizationRequired = 0;
    int webAware = 1;
    int xStatusFlag = 0;
    CCapability xStatus;
};
