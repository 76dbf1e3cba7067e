// The engine's settings as the program stores them: a TLV collection with
// a connection record and an account record. The password is kept only in
// the platform's protected form.
#include <cstdio>
#include <cstdlib>

#include "snacwire/CSnacwire.h"

namespace {

// The longest text record: no host name, number or password comes near
// it, and with it the nested collections stay within their 16-bit lengths.
constexpr int kMaxTextRecord = 4096;

// The longest start of `text` whose UTF-8 bytes and zero fit `limit`, cut
// between whole characters.
CString FittingText(const CString& text, int limit) {
    if (CString::EncodeUTF8(text, nullptr, 0) <= limit) return text;
    int low = 0, high = text.GetLength();  // low fits, high does not
    while (high - low > 1) {
        int middle = (low + high) / 2;
        if (CString::EncodeUTF8(text.SubString(0, middle), nullptr, 0) <= limit)
            low = middle;
        else
            high = middle;
    }
    const WCHAR* units = text;
    if (low > 0 && units[low - 1] >= 0xD800 && units[low - 1] <= 0xDBFF) --low;  // half a pair
    return text.SubString(0, low);
}

CTLV TextRecord(WORD type, const CString& whole) {
    CString text = FittingText(whole, kMaxTextRecord);
    int size = CString::EncodeUTF8(text, nullptr, 0);  // the bytes and a zero
    std::vector<BYTE> bytes(static_cast<size_t>(size), 0);
    CString::EncodeUTF8(text, bytes.data(), size);
    CTLV record(type, static_cast<WORD>(size), bytes.data());
    SecureZeroMemory(bytes.data(), bytes.size());  // it may be the password
    return record;
}

CTLV NumberRecord(WORD type, int value) {
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%d", value);
    return CTLV(type, static_cast<WORD>(length + 1), reinterpret_cast<const BYTE*>(digits));
}

CTLV Nested(WORD type, const CTLVCol& records) {
    // Each text record is bounded, so a collection always fits its length.
    if (records.GetDataLength() > 0xFFFF) return CTLV(type, static_cast<WORD>(0), nullptr);
    BYTE* block = records.GetBuffer(0);
    if (!block) return CTLV(type, static_cast<WORD>(0), nullptr);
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
    SecureZeroMemory(plain.GetData(), plain.GetDataLength());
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
            m_passwordUnreadable = false;
            if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &plain)) {
                m_settings.password = CString::ImportUTF8(plain.pbData, static_cast<int>(plain.cbData));
                SecureZeroMemory(plain.pbData, plain.cbData);
                LocalFree(plain.pbData);
            } else if (GetLastError() == ERROR_INVALID_DATA) {
                // A file written without protection: plain UTF-8; the next
                // save protects it.
                m_settings.password = Text(*r);
            } else {
                // Protected, but not openable here (another user's or
                // device's key, or no usable key): never taken for plain
                // text. No password; the sign-in says why.
                m_settings.password = CString();
                m_passwordUnreadable = true;
            }
        }
    }
}
