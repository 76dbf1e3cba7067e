#include "platform/runtime/DataProtection.h"

#include <errno.h>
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

// The folder of the user's key; empty when the environment names no
// folder of the user's own (no shared fallback such as /tmp, where another
// user could plant a key).
std::string KeyPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/zavo";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/zavo";
    return std::string();
}

// Reads the key from an open key file, refusing one that is not a plain
// file of the user's own that nobody else may read or write.
bool ReadKey(int fd, BYTE key[crypto_secretbox_KEYBYTES]) {
    struct stat status;
    if (::fstat(fd, &status) != 0) return false;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0 ||
        status.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES))
        return false;
    return ::read(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES);
}

// The user's key: 32 random bytes in a file only the user may read,
// created on first use.
bool LoadKey(BYTE key[crypto_secretbox_KEYBYTES]) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (sodium_init() < 0) return false;
    std::string folder = KeyPath();
    if (folder.empty()) return false;
    std::string file = folder + "/protection.key";
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        std::string parent = folder.substr(0, folder.rfind('/'));
        ::mkdir(parent.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        BYTE fresh[crypto_secretbox_KEYBYTES];
        randombytes_buf(fresh, sizeof fresh);
        int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out >= 0) {
            bool written = ::write(out, fresh, sizeof fresh) == ssize_t(sizeof fresh);
            ::close(out);
            if (!written) ::unlink(file.c_str());
        }
        sodium_memzero(fresh, sizeof fresh);
        // Another process may have won the race: its file is checked alike.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) return false;
    bool ok = ReadKey(fd, key);
    ::close(fd);
    if (!ok) sodium_memzero(key, crypto_secretbox_KEYBYTES);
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
    if (!sealed) {
        sodium_memzero(key, sizeof key);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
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
    if (!plain) {
        sodium_memzero(key, sizeof key);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    int opened = crypto_secretbox_open_easy(plain, in->pbData + kHeader, in->cbData - kHeader,
                                            in->pbData + sizeof kMagic, key);
    sodium_memzero(key, sizeof key);
    if (opened != 0) {
        LocalFree(plain);
        return Fail(ERROR_DECRYPTION_FAILED);  // protected, but not with this user's key
    }
    out->cbData = static_cast<DWORD>(size);
    out->pbData = plain;
    return TRUE;
}

void SecureZeroMemory(void* memory, size_t size) {
    if (memory && size) sodium_memzero(memory, size);
}
