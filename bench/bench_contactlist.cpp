// The contact list with 1,000 contacts in 10 groups, on the headless device.
// BM_FullRepaint: the whole list window repainted (goal: under 2 ms).
// BM_PresenceChanges: 1,000 contacts come online, are re-filed and the list
// is repainted (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CContactListCtrl.h"
#include "imbridge/CDrawInfo.h"
#include "platform/Win32.h"
#include "platform/ui/Device.h"

namespace {

class Contact : public CCLItem {
public:
    explicit Contact(std::u16string name) : m_name(name.c_str()) {}
    // Fills the row, darker when selected, then draws the name on one line, vertically centred and
    // 24 pixels in from the left.
    void Draw(CDrawInfo& info) override {
        HBRUSH brush = CreateSolidBrush(info.bSelected ? RGB(0xC4, 0xC4, 0xFF) : RGB(0xE0, 0xE0, 0xFF));
        FillRect(info.hDC, &info.rcItem, brush);
        DeleteObject(brush);
        RECT text = info.rcItem;
        text.left += 24;
        DrawTextW(info.hDC, m_name, m_name.GetLength(), &text, DT_VCENTER | DT_SINGLELINE);
    }
    CMenuInfo GetMenu() const override { return CMenuInfo(); }
    int IsOnline() override { return m_online; }
    CProtocol* GetProtocol() override { return nullptr; }
    CString GetID() override { return m_name; }
    CString GetName() override { return m_name; }
    void SendText(CString) override {}
    // Compares names only, so the order follows the scrambled names rather than creation order.
    int IsLess(CCLItem* other) override { return m_name < other->GetName(); }
    CString m_name;
    // Toggled by BM_PresenceChanges and reported by IsOnline.
    int m_online = 0;
};

class Group : public CCLGroup {
public:
    explicit Group(const std::u16string& name) : CCLGroup(CString(name.c_str())) {}
    void Draw(CDrawInfo& info) override {
        HBRUSH brush = CreateSolidBrush(RGB(0xE0, 0xE0, 0xFF));
        FillRect(info.hDC, &info.rcItem, brush);
        DeleteObject(brush);
    }
    CMenuInfo GetMenu() const override { return CMenuInfo(); }
};

// The parent needs no behaviour of its own; every message goes to the default procedure.
LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Fixture {
    Fixture() {
        DeviceReset();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Plain;
        windowClass.lpszClassName = u"BenchParent";
        RegisterClassW(&windowClass);
        parent = CreateWindowExW(0, u"BenchParent", u"Zavo", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                                 nullptr);
        // Ten groups, Group 0 to Group 9. Contact i goes to group i % 10 and takes its name from
        // the same (i * 7919) % 1000 permutation as the app benchmark, so each group holds 100
        // contacts.
        for (int g = 0; g < 10; ++g) groups.push_back(std::make_unique<Group>(u"Group " + std::u16string(1, char16_t(u'0' + g))));
        for (int i = 0; i < 1000; ++i) {
            std::string name = "Contact " + std::to_string((i * 7919) % 1000);
            contacts.push_back(std::make_unique<Contact>(std::u16string(name.begin(), name.end())));
            groups[size_t(i % 10)]->push_back(contacts.back().get());
        }
        for (auto& group : groups) list.push_back(group.get());
        RECT rect{0, 0, 240, 268};
        // The control's resources come from the loaded ZavoApp.dll module; its font is Tahoma at
        // height -12.
        control.Create(WS_VISIBLE, rect, parent, GetModuleHandleW(u"ZavoApp.dll"), nullptr);
        control.SetFont(CString(u"Tahoma"), -12);
        control.Load(nullptr, &list);
        // Pending messages are handled here, so the first timed repaint carries no creation work.
        DeviceRunUntilIdle();
    }
    ~Fixture() {
        // DropAll runs while the groups and contacts still exist, since members are destroyed only
        // after this body.
        control.DropAll();
        DestroyWindow(parent);
        DeviceRunUntilIdle();
    }
    void Repaint() {
        // Invalidating without erase and then calling UpdateWindow makes the paint happen right
        // away, inside the timed iteration.
        InvalidateRect(control.GetWindow(), nullptr, FALSE);
        UpdateWindow(control.GetWindow());
    }
    HWND parent;
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<Contact>> contacts;
    CContactList list;
    CContactListCtrl control;
};

void BM_FullRepaint(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) fixture.Repaint();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_PresenceChanges(benchmark::State& state) {
    Fixture fixture;
    // Each iteration flips every contact: the first brings all 1,000 online, the next takes them
    // all offline, and so on, each pass followed by one repaint.
    for (auto _ : state) {
        for (auto& contact : fixture.contacts) {
            contact->m_online = !contact->m_online;
            if (contact->m_online)
                fixture.control.ContactOnline(contact.get());
            else
                fixture.control.ContactOffline(contact.get());
        }
        fixture.Repaint();
    }
}
BENCHMARK(BM_PresenceChanges)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
