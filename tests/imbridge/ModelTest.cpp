// The contact-list model and the menu records the program and a protocol
// exchange.
#include <gtest/gtest.h>

#include "imbridge/CContactList.h"
#include "imbridge/CMenuInfo.h"

namespace {

// Stub contact whose overrides all return empty, zero or null values, so the model tests can hold
// items without a protocol behind them.
class Item final : public CCLItem {
public:
    void Draw(CDrawInfo&) override {}
    CMenuInfo GetMenu() const override { return {}; }
    int IsOnline() override { return 0; }
    CProtocol* GetProtocol() override { return nullptr; }
    CString GetID() override { return {}; }
    CString GetName() override { return {}; }
    void SendText(CString) override {}
    int IsLess(CCLItem*) override { return 0; }
};

// Group stub that takes CCLGroup's constructors, used here with a name, and draws nothing.
class Group final : public CCLGroup {
public:
    using CCLGroup::CCLGroup;
    void Draw(CDrawInfo&) override {}
    CMenuInfo GetMenu() const override { return {}; }
};

}  // namespace

// GetGroup searches the groups in list order and returns the first that holds the pointer; an item
// found only in m_tempItems gets nullptr, as does null.
TEST(ContactListModel, GetGroupFindsTheFirstGroupHoldingThePointer) {
    Item a, b, stranger;
    Group first(CString(u"First")), second(CString(u"Second"));
    first.push_back(&a);
    second.push_back(&b);
    second.push_back(&a);  // listed twice: the first group in list order wins
    CContactList list;
    list.push_back(&first);
    list.push_back(&second);
    list.m_tempItems.push_back(&stranger);
    EXPECT_EQ(list.GetGroup(&a), &first);
    EXPECT_EQ(list.GetGroup(&b), &second);
    EXPECT_EQ(list.GetGroup(&stranger), nullptr);
    EXPECT_EQ(list.GetGroup(nullptr), nullptr);
}

// Copying a Group or a CContactList copies the pointers it holds, so deleting the copies leaves
// the original group still holding the same item.
TEST(ContactListModel, CopiesShareTheItemsAndDestroyingThemLeavesItemsAlone) {
    Item a;
    Group group(CString(u"Friends"));
    group.push_back(&a);
    auto* copy = new Group(group);
    CContactList list;
    list.push_back(&group);
    auto* listCopy = new CContactList(list);
    EXPECT_EQ(copy->front(), &a);
    EXPECT_EQ(listCopy->front(), &group);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(copy->GetName())), u"Friends");
    delete copy;
    delete listCopy;
    EXPECT_EQ(group.front(), &a);
}

// A default CMenuItemInfo is a separator with no submenu and command 0; an entry built from a
// CMenuInfo gets a submenu pointer that copies of the entry share rather than duplicate.
TEST(MenuRecords, DefaultEntryIsASeparatorAndCopiesShareTheSubmenu) {
    CMenuItemInfo separator;
    EXPECT_EQ(separator.separator, 1);
    EXPECT_EQ(separator.submenu, nullptr);
    EXPECT_EQ(separator.command, 0u);

    CMenuInfo inner;
    inner.items.push_back(CMenuItemInfo(CString(u"Inner"), DWORD(7), 0));
    CMenuInfo outer;
    outer.items.push_back(CMenuItemInfo(CString(u"Sub"), inner));
    inner.items.clear();  // the entry holds its own copy
    CMenuInfo copy(outer);
    ASSERT_NE(outer.items.front().submenu, nullptr);
    EXPECT_EQ(copy.items.front().submenu, outer.items.front().submenu);
    EXPECT_EQ(copy.items.front().submenu->items.size(), 1u);

    // The shared submenu lives as long as any copy of its entry.
    CMenuItemInfo survivor = outer.items.front();
    // Clearing both lists drops every entry except survivor, whose submenu must still hold the
    // inner item with command 7.
    outer.items.clear();
    copy.items.clear();
    EXPECT_EQ(survivor.submenu->items.front().command, 7u);
}

// Entries order by command as an unsigned DWORD, so 0x80000000 sorts after 30 instead of first as
// a signed reading would put it.
TEST(MenuRecords, EntriesSortByCommandNumber) {
    std::list<CMenuItemInfo> entries;
    for (DWORD command : {30u, 2u, 0x80000000u, 15u}) entries.push_back(CMenuItemInfo(CString(u"x"), command, 0));
    entries.sort();
    std::vector<DWORD> order;
    for (const CMenuItemInfo& entry : entries) order.push_back(entry.command);
    EXPECT_EQ(order, (std::vector<DWORD>{2u, 15u, 30u, 0x80000000u}));
}
