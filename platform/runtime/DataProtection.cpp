#include "platform/runtime/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Protected form: "ZDP1", a 24-byte nonce, then the sealed secret.
const BYTE kMagic[4] = {'Z', 'D', 'P', '1'};
constexpr size_t kHeader = sizeof kMagic + crypto_secretbox_NONCEBYTES;

std::string KeyPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/zavo";
}

// The user's key: 32 random bytes in a file only the user may read,
// created on first use.
bool LoadKey(BYTE key[crypto_secretbox_KEYBYTES]) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (sodium_init() < 0) return false;
    std::string folder = KeyPath();
    std::string file = folder + "/protection.key";
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::string parent = folder.substr(0, folder.rfind('/'));
        ::mkdir(parent.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        BYTE fresh[crypto_secretbox_KEYBYTES];
        randombytes_buf(fresh, sizeof fresh);
        int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out >= 0) {
            bool written = ::write(out, fresh, sizeof fresh) == ssize_t(sizeof fresh);
            ::close(out);
            if (!written) ::unlink(file.c_str());
        }
        sodium_memzero(fresh, sizeof fresh);
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // another process may have won the race
        if (fd < 0) return false;
    }
    bool ok = ::read(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES);
    ::close(fd);
    return ok;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

BOOL CryptProtectData(const DATA_BLOB* in, LPCWSTR, const DATA_BLOB*, void*, void*, DWORD, DATA_BLOB* out) {
    if (!in || !out || (in->cbData && !in->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    BYTE key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key)) return Fail(ERROR_ACCESS_DENIED);
    size_t size = kHeader + crypto_secretbox_MACBYTES + in->cbData;
    BYTE* sealed = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size));
    std::memcpy(sealed, kMagic, sizeof kMagic);
    BYTE* nonce = sealed + sizeof kMagic;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed + kHeader, in->pbData, in->cbData, nonce, key);
    sodium_memzero(key, sizeof key);
    out->cbData = static_cast<DWORD>(size);
    out->pbData = sealed;
    return TRUE;
}

BOOL CryptUnprotectData(const DATA_BLOB* in, LPWSTR* description, const DATA_BLOB*, void*, void*, DWORD,
                        DATA_BLOB* out) {
    if (description) *description = nullptr;
    if (!in || !out || (in->cbData && !in->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    if (in->cbData < kHeader + crypto_secretbox_MACBYTES || std::memcmp(in->pbData, kMagic, sizeof kMagic) != 0)
        return Fail(ERROR_INVALID_DATA);
    BYTE key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key)) return Fail(ERROR_ACCESS_DENIED);
    size_t size = in->cbData - kHeader - crypto_secretbox_MACBYTES;
    BYTE* plain = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size ? size : 1));
    int opened = crypto_secretbox_open_easy(plain, in->pbData + kHeader, in->cbData - kHeader,
                                            in->pbData + sizeof kMagic, key);
    sodium_memzero(key, sizeof key);
    if (opened != 0) {
        LocalFree(plain);
        return Fail(ERROR_INVALID_DATA);
    }
    out->cbData = static_cast<DWORD>(size);
    out->pbData = plain;
    return TRUE;
}

void SecureZeroMemory(void* memory, size_t size) {
    if (memory && size) sodium_memzero(memory, size);
}
