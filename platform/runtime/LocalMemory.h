// Local memory blocks: what the clipboard takes and hands out. A block is
// fixed (its handle is its address); handles are checked, so freeing a
// made-up or freed handle fails instead of corrupting the heap.
#pragma once

#include "platform/runtime/Types.h"

typedef HANDLE HLOCAL;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HLOCAL LocalAlloc(UINT flags, size_t bytes);
// Null on success; the handle itself when it is not a live block.
HLOCAL LocalFree(HLOCAL block);
size_t LocalSize(HLOCAL block);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
