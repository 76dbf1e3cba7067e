// Inside the platform layer: the table that turns handles into kernel
// objects. A handle is a small number, never a pointer, so a closed or
// made-up handle is reported as invalid instead of being dereferenced.
#pragma once

#include <memory>

#include "platform/runtime/Types.h"

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Waits until the object is signalled; false on time-out. Objects that
    // cannot be waited on leave this as it is.
    virtual bool IsWaitable() const { return false; }
    virtual bool Wait(DWORD milliseconds);
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool UnregisterHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace platform
