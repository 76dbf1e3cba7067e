// The frames of the sign-on's first half, on channels 1 and 4: the
// servers' hello, the identification to the login server, its cookie or
// failure reply, and the cookie handed to the session server.
#pragma once

#include <utility>
#include <vector>

#include "core/CString.h"
#include "snacwire/CICQPacket.h"

// Channel 1: "hello", valid only as exactly the 32-bit value 1.
class CSRV_HELLO : public CServerPacket<CICQPacket> {
public:
    int Parse(const BYTE* in, int available) override;
};

// Channel 1: the UIN and the roasted password.
class CCLI_IDENT : public CClientPacket<CICQPacket> {
public:
    // Each text is cut to 128 characters; the password to the 16 that the
    // login servers compare.
    CCLI_IDENT(WORD sequence, const CString& uin, const CString& password);
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

    static constexpr int kMaxPasswordLength = 16;

private:
    CString m_uin;
    CString m_password;
};

// The login server's reply: UIN (TLV 1), session server "host:port" (TLV 5)
// and cookie (TLV 6). Valid only with each of the three exactly once, a host
// that converts and a port from 1 to 65535; every parse starts empty.
class CSRV_COOKIE : public CServerPacket<CICQPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    CString uin;
    CString host;
    WORD port = 0;
    std::vector<BYTE> cookie;

    // A cookie that would not fit a 1024-byte send buffer is refused.
    static constexpr size_t kMaxCookie = 1024 - kFrameHeaderSize - 4 - 4;
};

// Any other reply to the identification: the error code of TLV 8, 0 when
// the reply carries none (hasCode tells the two apart).
class CSRV_AUTH_FAILED : public CServerPacket<CICQPacket> {
public:
    int Parse(const BYTE* in, int available) override;

    WORD code = 0;
    bool hasCode = false;
};

// Channel 1: the cookie handed to the session server.
class CCLI_COOKIE : public CClientPacket<CICQPacket> {
public:
    // Keeps its own copy: the packet may be written after the caller's
    // vector is gone.
    CCLI_COOKIE(WORD sequence, std::vector<BYTE> cookie)
        : CClientPacket(1, sequence, 0), m_cookie(std::move(cookie)) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    std::vector<BYTE> m_cookie;
};

// The text for an authorization failure code ("" for unknown codes).
CString AuthFailureText(WORD code);
