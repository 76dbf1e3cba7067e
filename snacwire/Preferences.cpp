// The engine's settings as the program stores them: a TLV collection with
// a connection record and an account record. The password is kept only in
// the platform's protected form.
#include <cstdio>
#include <cstdlib>

#include "snacwire/CSnacwire.h"

namespace {

CTLV TextRecord(WORD type, const CString& text) {
    int size = CString::EncodeUTF8(text, nullptr, 0);  // the bytes and a zero
    std::vector<BYTE> bytes(static_cast<size_t>(size), 0);
    CString::EncodeUTF8(text, bytes.data(), size);
    return CTLV(type, static_cast<WORD>(size), bytes.data());
}

CTLV NumberRecord(WORD type, int value) {
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%d", value);
    return CTLV(type, static_cast<WORD>(length + 1), reinterpret_cast<const BYTE*>(digits));
}

CTLV Nested(WORD type, const CTLVCol& records) {
    BYTE* block = records.GetBuffer(0);
    CTLV record(type, static_cast<WORD>(records.GetDataLength()), block);
    std::free(block);
    return record;
}

// A present record with data; a record of length 0 counts as absent.
const CTLV* Present(const CTLVCol& records, WORD type) {
    const CTLV* record = records.GetTLV(type);
    return record && record->GetDataLength() > 0 ? record : nullptr;
}

CString Text(const CTLV& record) {
    return CString::ImportUTF8(record.GetData(), record.GetDataLength());  // ends at the zero byte
}

int LeadingNumber(const CTLV& record) {
    long value = 0;
    const BYTE* p = record.GetData();
    const BYTE* end = p + record.GetDataLength();
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    for (; p < end && *p >= '0' && *p <= '9' && value < 0x7FFFFFFF / 10; ++p) value = value * 10 + (*p - '0');
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

CTLVCol CSnacwire::GetPreferences() const {
    EngineGuard guard(m_lock);
    CTLVCol connection;
    connection.push_back(TextRecord(0x0001, m_settings.serverHost));
    connection.push_back(NumberRecord(0x0002, m_settings.serverPort));
    connection.push_back(TextRecord(0x0003, m_settings.proxyHost));
    connection.push_back(NumberRecord(0x0004, m_settings.proxyPort));
    connection.push_back(CTLV(0x0007, static_cast<BYTE>(m_settings.proxyType)));

    CTLVCol account;
    account.push_back(TextRecord(0x0001, m_settings.uin));
    CTLV plain = TextRecord(0x0003, m_settings.password);
    DATA_BLOB in{plain.GetDataLength(), plain.GetData()};
    DATA_BLOB sealed{0, nullptr};
    if (CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &sealed)) {
        account.push_back(CTLV(0x0003, static_cast<WORD>(sealed.cbData), sealed.pbData));
        LocalFree(sealed.pbData);
    }
    // Without the protection service the password is not stored at all:
    // it is never written in the clear.

    CTLVCol preferences;
    preferences.push_back(Nested(0x0002, connection));
    preferences.push_back(Nested(0x0003, account));
    return preferences;
}

void CSnacwire::SetPreferences(const CTLVCol& preferences) {
    EngineGuard guard(m_lock);
    if (const CTLV* block = Present(preferences, 0x0002)) {
        CTLVCol connection;
        connection.Unpack(block->GetData(), block->GetDataLength());
        if (const CTLV* r = Present(connection, 0x0001)) m_settings.serverHost = Text(*r);
        if (const CTLV* r = Present(connection, 0x0002)) m_settings.serverPort = LeadingNumber(*r);
        if (const CTLV* r = Present(connection, 0x0003)) m_settings.proxyHost = Text(*r);
        if (const CTLV* r = Present(connection, 0x0004)) m_settings.proxyPort = LeadingNumber(*r);
        if (const CTLV* r = Present(connection, 0x0007)) m_settings.proxyType = r->GetData()[0];
    }
    if (const CTLV* block = Present(preferences, 0x0003)) {
        CTLVCol account;
        account.Unpack(block->GetData(), block->GetDataLength());
        if (const CTLV* r = Present(account, 0x0001)) m_settings.uin = Text(*r);
        if (const CTLV* r = Present(account, 0x0003)) {
            DATA_BLOB in{r->GetDataLength(), r->GetData()};
            DATA_BLOB plain{0, nullptr};
            if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &plain)) {
                m_settings.password = CString::ImportUTF8(plain.pbData, static_cast<int>(plain.cbData));
                SecureZeroMemory(plain.pbData, plain.cbData);
                LocalFree(plain.pbData);
            } else {
                // A file written without protection: plain UTF-8; the next
                // save protects it.
                m_settings.password = Text(*r);
            }
        }
    }
}
