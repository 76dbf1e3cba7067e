// The engine's contact-list objects: names, ordering, ids, lookups and what
// a presence notice tells about a contact.
#include <gtest/gtest.h>

#include "snacwire/CSnacwire.h"
#include "tests/support/Hex.h"

namespace {

std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

CTLVCol Tlvs(const std::string& hex) {
    std::vector<uint8_t> bytes = Hex(hex);
    CTLVCol tlvs;
    tlvs.Unpack(bytes.data(), static_cast<int>(bytes.size()));
    return tlvs;
}

CICQCLItem Item(const char16_t* id, const CTLVCol& ssi = CTLVCol()) { return CICQCLItem(nullptr, CString(id), 0, ssi, 1); }

}  // namespace

TEST(ICQContactItem, NameComesFromTheListThenTheDetailsThenTheNumber) {
    CICQCLItem named = Item(u"1234", Tlvs("01 31 00 06 D0 92 D0 B0 D1 81"));  // TLV 0x0131 "Вас"
    named.fullInfo.nick = CString(u"nick");
    EXPECT_EQ(Text(named.GetName()), u"Вас");
    CICQCLItem nicknamed = Item(u"1234");
    nicknamed.fullInfo.nick = CString(u"nick");
    EXPECT_EQ(Text(nicknamed.GetName()), u"nick");
    EXPECT_EQ(Text(Item(u"1234").GetName()), u"1234");
}

TEST(ICQContactItem, OrderingRulesApplyInTurn) {
    struct Case {
        int online, ignored;
        const char16_t* name;
        int otherOnline, otherIgnored;
        const char16_t* otherName;
        int less;
    } cases[] = {
        {0, 0, u"b", 0, 1, u"a", 1},  // the other is ignored, this is not
        {1, 1, u"b", 0, 0, u"a", 1},  // online before offline, even when ignored
        {0, 1, u"a", 0, 0, u"b", 0},  // ignored after not ignored
        {0, 0, u"a", 1, 0, u"b", 0},  // offline after online
        {1, 0, u"alice", 1, 0, u"Bob", 1},
        {1, 0, u"Alice", 1, 0, u"alice", 0},  // names differing in case only: neither is less
        {1, 0, u"alice", 1, 0, u"Alice", 0},
    };
    for (const Case& c : cases) {
        CICQCLItem self = Item(u"1"), other = Item(u"2");
        self.online = c.online;
        self.inIgnoreList = c.ignored;
        self.fullInfo.nick = CString(c.name);
        other.online = c.otherOnline;
        other.inIgnoreList = c.otherIgnored;
        other.fullInfo.nick = CString(c.otherName);
        EXPECT_EQ(self.IsLess(&other), c.less) << "case " << (&c - cases);
    }
}

TEST(ICQContactItem, PresenceQueries) {
    CICQCLItem item = Item(u"1234");
    item.presenceTlvs = Tlvs(
        "00 01 00 02 00 50 |"                          // user class
        "00 03 00 04 3B 9A CA 00 |"                    // online since 10^9
        "00 0A 00 04 C0 A8 01 02 |"                    // external address
        "00 0F 00 04 00 00 0E 10 |"                    // session length
        "00 0C 00 25 0A 00 00 07 00 00 13 88 04 00 0B 01 02 03 04 00 00 00 00 00 00 00 00"
        " 00 00 00 64 00 00 00 65 00 00 00 66 00 00");   // connection information
    EXPECT_EQ(item.UserClass(), 0x0050);
    EXPECT_EQ(Text(item.OnlineSince()), u"Sun Sep 09 2001 01:46:40 GMT");
    EXPECT_EQ(Text(item.ExternalAddress()), u"192.168.1.2");
    EXPECT_EQ(item.SessionLength(), 3600u);
    EXPECT_EQ(Text(item.InternalAddress()), u"10.0.0.7");
    EXPECT_EQ(item.DirectPort(), 5000u);
    EXPECT_EQ(item.DirectConnectionType(), 4);
    EXPECT_EQ(item.DirectProtocolVersion(), 11);
    EXPECT_EQ(item.InfoStamp(), 100u);
    EXPECT_EQ(item.ExtendedInfoStamp(), 101u);
    EXPECT_EQ(item.ExtendedStatusStamp(), 102u);

    CICQCLItem bare = Item(u"1234");
    EXPECT_EQ(bare.UserClass(), 0);
    EXPECT_EQ(bare.OnlineSince().GetLength(), 0);
    EXPECT_EQ(bare.ExternalAddress().GetLength(), 0);
    EXPECT_EQ(bare.DirectPort(), 0u);
}

TEST(ICQContactList, FreeIdsAndLookups) {
    CICQContactList list;
    EXPECT_EQ(list.GetFreeId(), 1);
    auto* first = new CICQCLGroup(nullptr, CString(u"Friends"), 1, CTLVCol());
    auto* second = new CICQCLGroup(nullptr, CString(u"Work"), 2, CTLVCol());
    list.push_back(first);
    list.push_back(second);
    list.AddToGroup(first, new CICQCLItem(nullptr, CString(u"111"), 3, CTLVCol(), 1));
    list.visibleList.push_back(new CICQCLItem(nullptr, CString(u"999"), 5, CTLVCol(), 1));
    EXPECT_EQ(list.GetFreeId(), 4);
    EXPECT_TRUE(list.IsIdUsed(5));
    EXPECT_NE(list.FindItem(CString(u"111")), nullptr);
    EXPECT_EQ(list.FindItem(CString(u"999")), nullptr);  // a permit record is no contact
    EXPECT_NE(list.FindInVisibleList(CString(u"999")), nullptr);

    // " Friends - 1/3  " with one of three members online.
    list.AddToGroup(first, new CICQCLItem(nullptr, CString(u"112"), 6, CTLVCol(), 1));
    list.AddToGroup(first, new CICQCLItem(nullptr, CString(u"113"), 7, CTLVCol(), 1));
    static_cast<CICQCLItem*>(first->back())->online = 1;
    EXPECT_EQ(Text(first->Caption()), u" Friends - 1/3  ");
}

// The index by identifier follows every change the list's own calls make,
// and answers what the linear search through the lists answered.
TEST(ICQContactList, TheIndexFollowsEveryChangeAndPrefersGroupMembers) {
    CICQContactList list;
    auto* friends = new CICQCLGroup(nullptr, CString(u"Friends"), 1, CTLVCol());
    auto* work = new CICQCLGroup(nullptr, CString(u"Work"), 2, CTLVCol());
    list.push_back(friends);
    list.push_back(work);
    auto* stranger = new CICQCLItem(nullptr, CString(u"555"), 0, CTLVCol(), 0);
    auto* detail = new CICQCLItem(nullptr, CString(u"555"), 0, CTLVCol(), 0);
    detail->detailOnly = true;
    list.AddTemporary(detail);
    list.AddTemporary(stranger);
    auto* atWork = new CICQCLItem(nullptr, CString(u"777"), 3, CTLVCol(), 1);
    auto* atHome = new CICQCLItem(nullptr, CString(u"777"), 4, CTLVCol(), 1);
    list.AddToGroup(work, atWork);
    list.AddToGroup(friends, atHome);  // the first group in list order wins
    auto* screenName = new CICQCLItem(nullptr, CString(u"janedoe"), 5, CTLVCol(), 1);
    list.AddToGroup(friends, screenName);
    EXPECT_TRUE(list.IndexMatchesLists());

    struct Case {
        const char16_t* id;

        bool detailOnly;
        CICQCLItem* expected;
    } cases[] = {
        {u"777", true, atHome},
        {u"555", true, stranger},   // a detail-only item comes after the others
        {u"555", false, stranger},
        {u"Jane Doe", false, screenName},  // screen names compare normalised
        {u"JANEDOE", false, screenName},
        {u"556", true, nullptr},
    };
    for (size_t row = 0; row < std::size(cases); ++row)
        EXPECT_EQ(list.FindItem(CString(cases[row].id), cases[row].detailOnly), cases[row].expected) << "row " << row;
    EXPECT_TRUE(list.IsGroupMember(atWork));
    EXPECT_FALSE(list.IsGroupMember(stranger));

    // Taken out: the detail-only item is found only where allowed.
    EXPECT_TRUE(list.RemoveTemporary(stranger));
    EXPECT_FALSE(list.RemoveTemporary(stranger));
    EXPECT_EQ(list.FindItem(CString(u"555"), false), nullptr);
    EXPECT_EQ(list.FindItem(CString(u"555")), detail);
    list.RemoveFromGroup(friends, atHome);
    EXPECT_EQ(list.FindItem(CString(u"777")), atWork);
    list.SetIdentifier(atWork, CString(u"778"));
    EXPECT_EQ(list.FindItem(CString(u"777")), nullptr);
    EXPECT_EQ(list.FindItem(CString(u"778")), atWork);
    std::vector<CICQCLItem*> members = list.TakeMembers(work);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(list.FindItem(CString(u"778")), nullptr);
    EXPECT_TRUE(list.IndexMatchesLists());

    // A change made around the list's calls is what the check catches.
    work->push_back(atWork);
    EXPECT_FALSE(list.IndexMatchesLists());
    list.Reindex();
    EXPECT_TRUE(list.IndexMatchesLists());
    delete stranger;
    delete atHome;
}
