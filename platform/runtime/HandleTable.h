// Inside the platform layer: a table that turns handles into objects. A
// handle is a small number, never a pointer, so a closed or made-up handle
// is reported as invalid instead of being dereferenced. Kernel objects and
// GDI objects each have a table, with handle ranges apart.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

template <class Object>
class HandleTable {
public:
    // Handles are multiples of 4 from `first` on, never reused within a run.
    explicit HandleTable(uintptr_t first) : next_(first) {}

    void* Register(std::shared_ptr<Object> object) {
        std::lock_guard<std::mutex> guard(lock_);
        uintptr_t value = next_;
        next_ += 4;
        objects_.emplace(value, std::move(object));
        return reinterpret_cast<void*>(value);
    }

    std::shared_ptr<Object> Lookup(const void* handle) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
        return found == objects_.end() ? nullptr : found->second;
    }

    bool Unregister(const void* handle) {
        std::shared_ptr<Object> object;  // released outside the lock
        std::lock_guard<std::mutex> guard(lock_);
        auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == objects_.end()) return false;
        object = std::move(found->second);
        objects_.erase(found);
        return true;
    }

private:
    std::mutex lock_;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects_;
    uintptr_t next_;
};

}  // namespace platform
