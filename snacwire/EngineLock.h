// The engine's lock: recursive, and able to let go of every hold of the
// owning thread for the length of a modal message box, so that other
// threads are not stopped by a box the user has not answered yet.
#pragma once

#include <mutex>

class EngineLock {
public:
    void lock() {
        m_mutex.lock();
        ++m_depth;  // only ever touched by the thread that holds the mutex
    }
    void unlock() {
        --m_depth;
        m_mutex.unlock();
    }
    // The calling thread must hold the lock; returns how often it did.
    int ReleaseAll() {
        int depth = m_depth;
        for (int i = 0; i < depth; ++i) unlock();
        return depth;
    }
    void Reacquire(int depth) {
        for (int i = 0; i < depth; ++i) lock();
    }

private:
    std::recursive_mutex m_mutex;
    int m_depth = 0;
};

using EngineGuard = std::lock_guard<EngineLock>;
