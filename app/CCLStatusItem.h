// A section header of the contact list ("Online", "Offline", "Not in
// list") with the number of contacts under it. It stands in the list like a
// contact but belongs to no protocol.
#pragma once

#include "imbridge/CContactList.h"

class CCLStatusItem : public CCLItem {
public:
    enum class Kind { Online = 0, Offline = 1, NotOnList = 2 };

    explicit CCLStatusItem(Kind kind) : m_kind(kind) {}

    Kind GetKind() const { return m_kind; }
    void SetCount(size_t count) { m_count = count; }
    size_t GetCount() const { return m_count; }

    void Draw(CDrawInfo& info) override;
    CMenuInfo GetMenu() const override { return CMenuInfo(); }
    int IsOnline() override { return 0; }
    CProtocol* GetProtocol() override { return nullptr; }
    CString GetID() override { return CString(); }
    CString GetName() override { return CString(); }
    void SendText(CString) override {}
    int IsLess(CCLItem*) override { return 0; }

    // The header's caption: the localized section name, the count and two
    // spaces.
    CString GetCaption() const;

private:
    Kind m_kind;
    size_t m_count = 0;
};
