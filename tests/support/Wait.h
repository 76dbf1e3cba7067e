// Waiting in tests for what other threads do: polls a condition, with the
// wait as a failure limit, never as a pause.
#pragma once

#include <functional>

#include "platform/Win32.h"

namespace testsupport {

inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 5) {
        if (done()) return true;
        Sleep(5);
    }
    return done();
}

}  // namespace testsupport
