// Shared by the chat and history viewer tests: a scripted user acting in a
// modal window, a contact that belongs to no protocol, a recording shell and
// the built program folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/IProgramWindows.h"
#include "imbridge/CContactList.h"
#include "imbridge/CDrawInfo.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"

namespace chattest {

// The built program folder as a platform path ending in '\'.
inline CString ProgramFolder() {
    std::u16string out;
    for (char c : std::string(ZAVO_TEST_PROGRAM_DIR)) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
    out += u'\\';
    return CString(out.c_str());
}

inline std::u16string Str(const CString& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// A contact of no protocol: the chat only needs its name, identifier and
// drawing.
class FakeContact : public CCLItem {
public:
    FakeContact(const char16_t* id, const char16_t* name) : m_id(id), m_name(name) {}
    void Draw(CDrawInfo& info) override {
        ExtTextOutW(info.hDC, info.rcItem.left + 2, info.rcItem.top + 2, 0, nullptr, m_name, UINT(m_name.GetLength()),
                    nullptr);
    }
    CMenuInfo GetMenu() const override { return CMenuInfo(); }
    int IsOnline() override { return 1; }
    CProtocol* GetProtocol() override { return nullptr; }
    CString GetID() override { return m_id; }
    CString GetName() override { return m_name; }
    void SendText(CString) override {}
    int IsLess(CCLItem*) override { return 0; }

private:
    CString m_id, m_name;
};

class RecordingShell : public IProgramShell {
public:
    void ShowSignInError(int) override {}
    void StartUpdateCheckTimer() override {}
    void MenuChanged() override {}
    void AddUnread(CCLItem* item) override {
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(unread.begin(), unread.end(), item) == unread.end()) unread.push_back(item);
    }
    void RemoveUnread(CCLItem* item) override {
        std::lock_guard<std::mutex> guard(lock);
        unread.erase(std::remove(unread.begin(), unread.end(), item), unread.end());
    }
    void DropAllUnread() override {
        std::lock_guard<std::mutex> guard(lock);
        unread.clear();
    }
    void PlaySoundFile(const CString&) override {
        std::lock_guard<std::mutex> guard(lock);
        ++sounds;
    }
    bool IsUnread(CCLItem* item) {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(unread.begin(), unread.end(), item) != unread.end();
    }
    std::mutex lock;
    std::vector<CCLItem*> unread;
    int sounds = 0;
};

// A user acting in a modal window: each step runs once its condition holds,
// when the window's loop has nothing else to do. A step that waits longer
// than 20 s fails the test and ends the window.
class Script {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;  // null: at once
        std::function<void(HWND)> act;
    };

    explicit Script(std::function<HWND()> window) : m_window(std::move(window)) {}
    ~Script() { DeviceSetModalIdleHook(nullptr, nullptr); }

    Script& Then(std::string what, std::function<void(HWND)> act) {
        m_steps.push_back(Step{std::move(what), nullptr, std::move(act)});
        return *this;
    }
    Script& When(std::string what, std::function<bool()> ready, std::function<void(HWND)> act) {
        m_steps.push_back(Step{std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    void Install() {
        m_started = std::chrono::steady_clock::now();
        DeviceSetModalIdleHook([](HWND modal, void* self) { static_cast<Script*>(self)->OnIdle(modal); }, this);
    }
    bool Finished() const { return m_next == m_steps.size(); }

private:
    void OnIdle(HWND modal) {
        if (modal != m_window()) return;
        if (m_next >= m_steps.size()) {
            // Every step ran but the window stays: end it rather than hang.
            if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(20)) {
                ADD_FAILURE() << "the window stayed open after the last step";
                EndDialog(modal, -1);
                m_started = std::chrono::steady_clock::now();
            }
            return;
        }
        Step& step = m_steps[m_next];
        if (step.ready && !step.ready()) {
            if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(20)) {
                ADD_FAILURE() << "step never became ready: " << step.what;
                m_next = m_steps.size();
                EndDialog(modal, -1);
            }
            return;
        }
        SCOPED_TRACE(step.what);
        ++m_next;
        m_started = std::chrono::steady_clock::now();
        step.act(modal);
    }

    std::function<HWND()> m_window;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace chattest
