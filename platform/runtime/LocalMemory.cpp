// Local memory blocks with checked handles.
#include "platform/runtime/LocalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/System.h"

namespace {

// The live blocks keyed by address, each with the size asked for (0 for a zero-byte request); the
// mutex guards the map across threads.
struct Blocks {
    std::mutex lock;
    std::unordered_map<void*, size_t> sizes;
};

Blocks& Live() {
    static Blocks* blocks = new Blocks;  // lives until the process ends
    return *blocks;
}

}  // namespace

// A zero-byte request still takes one byte so each block has a distinct non-null address to key
// on; LocalSize then reports 0.
HLOCAL LocalAlloc(UINT flags, size_t bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & LMEM_ZEROINIT) std::memset(block, 0, bytes ? bytes : 1);
    std::lock_guard<std::mutex> guard(Live().lock);
    Live().sizes[block] = bytes;
    return block;
}

HLOCAL LocalFree(HLOCAL block) {
    if (!block) return nullptr;
    {
        std::lock_guard<std::mutex> guard(Live().lock);
        // erase returns 0 for an address not in the map, so an unknown or already freed handle is
        // handed back unchanged and never reaches free.
        if (!Live().sizes.erase(block)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return block;
        }
    }
    // The entry is gone before free, so another thread can no longer find the address while its
    // memory is released.
    std::free(block);
    return nullptr;
}

size_t LocalSize(HLOCAL block) {
    std::lock_guard<std::mutex> guard(Live().lock);
    auto found = Live().sizes.find(block);
    return found == Live().sizes.end() ? 0 : found->second;
}

LPVOID LocalLock(HLOCAL block) {
    std::lock_guard<std::mutex> guard(Live().lock);
    return Live().sizes.count(block) ? block : nullptr;
}

BOOL LocalUnlock(HLOCAL) { return FALSE; }  // fixed blocks are never locked
