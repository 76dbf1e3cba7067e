// The per-user data-protection service: protects a secret (a stored
// password) so that only the same user on the same machine can read it
// back. The protected bytes are opaque; their form may change between
// versions only in ways that keep reading older ones.
#pragma once

#include <cstddef>

#include "platform/runtime/LocalMemory.h"
#include "platform/runtime/Types.h"

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_DECRYPTION_FAILED = 6000;

// Protects `in` into `out`, whose bytes the caller releases with LocalFree.
// The description, entropy, prompt and flags are accepted and ignored. The
// key lives in $XDG_CONFIG_HOME/zavo or $HOME/.config/zavo; without either
// (or with a key file others may read or write) it fails with
// ERROR_ACCESS_DENIED and nothing is protected.
BOOL CryptProtectData(const DATA_BLOB* in, LPCWSTR description, const DATA_BLOB* entropy, void* reserved,
                      void* prompt, DWORD flags, DATA_BLOB* out);
// Reads back what CryptProtectData wrote for this user. Fails with
// ERROR_INVALID_DATA for bytes that are not in the protected form at all,
// ERROR_DECRYPTION_FAILED for protected bytes this user's key does not
// open, ERROR_ACCESS_DENIED when the user has no usable key (none can be
// kept, or the key file may be read or written by others).
// `description` is not returned.
BOOL CryptUnprotectData(const DATA_BLOB* in, LPWSTR* description, const DATA_BLOB* entropy, void* reserved,
                        void* prompt, DWORD flags, DATA_BLOB* out);
// Clears memory that held a secret; never optimised away.
void SecureZeroMemory(void* memory, size_t size);
