// Editing the server-stored list against the loopback server: contacts and
// groups added, renamed, moved and deleted, each result code's answer, and
// the same account's second session seeing every change.
#include <algorithm>

#include "core/CLocalizationManager.h"
#include "platform/ui/Device.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/ServerListFixture.h"

using oscar::Bytes;
using oscar::SsiItem;
using oscar::Writer;

// Six records at two per reply come back as three replies, so the engine has to join them before
// it can build the groups. Finding Bob under his nick shows that a contact's name comes from its
// own record, even when that record arrives in a different reply from its group.
TEST_F(ServerListTest, StructuredListLoadsAcrossSeveralReplies) {
    server.SetServerItems(kUin, BaseList(), 2);  // two records a packet
    SignIn();
    CICQCLGroup* friends = GroupNamed(*engine, u"Friends");
    ASSERT_NE(friends, nullptr);
    EXPECT_EQ(friends->size(), 2u);
    ASSERT_NE(GroupNamed(*engine, u"Work"), nullptr);
    EXPECT_EQ(Text(engine->GetCLItem(CString(u"222222"))->GetName()), u"Bob");
}

TEST_F(ServerListTest, AddedContactJoinsItsGroupOnBothSessions) {
    SignIn();
    SignInSecond();
    // The group is named by text and must already exist (an unknown group is refused). The new
    // item id is picked by the engine and read back from the added item below.
    ASSERT_TRUE(engine->AddContact(CString(u"444444"), CString(u"Friends"), CString(u"Dan"), 0));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    CICQCLItem* added = engine->GetCLItem(CString(u"444444"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Text(added->GetName()), u"Dan");
    CICQCLGroup* friends = GroupNamed(*engine, u"Friends");
    EXPECT_EQ(engine->GetCLGroup(added), friends);
    // The group's member list gained the new id after the old ones, high byte first.
    std::vector<uint16_t> expected{0x0001, 0x0102, uint16_t(added->itemId)};
    EXPECT_EQ(Members(friends->ssiTlvs), expected);
    // A balance of 0 means every edit bracket the engine opened has been closed again. It is
    // awaited before searching the recorded frames, so the group update is already there.
    ASSERT_TRUE(WaitForEditBalance(0));
    // Looks for a client frame of family 0x13, subtype 0x09 that carries a group record (type 1)
    // with exactly the expected members, so the server is sent the new member list and not only
    // the contact.
    EXPECT_TRUE(server.WaitForFrame([&](const oscar::RecordedFrame& f) {
        if (!f.snac || f.snac->family != 0x13 || f.snac->subtype != 0x09) return false;
        oscar::Reader reader(f.snac->payload);
        SsiItem group;
        return oscar::ReadSsiItem(reader, group) && group.type == 1 && oscar::SsiMembers(group) == expected;
    }));
    // The server holds it, and the account's other session was told.
    EXPECT_TRUE(ServerHas(kUin, "444444", 0));
    // The second session gets no call from this one; it learns of the add only from what the
    // server pushes to it.
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnContactAdd")));
    CICQCLItem* seen = second->GetCLItem(CString(u"444444"));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(Text(seen->GetName()), u"Dan");
    EXPECT_EQ(Text(second->GetCLGroup(seen)->GetName()), u"Friends");
}

TEST_F(ServerListTest, ErrorResultsWarnAndChangeNothing) {
    // One result code sequence per case. A caption and text of 0 mean the engine must show no box
    // for that code.
    struct Case {
        std::vector<uint16_t> codes;
        int caption, text;  // 0: no box
    } cases[] = {
        {{0x0003}, IDS_SSI_EXISTS_CAPTION, IDS_SSI_EXISTS_TEXT},
        {{0x000A}, IDS_SSI_INVALID_CAPTION, IDS_SSI_INVALID_TEXT},
        {{0x0003, 0x0000}, IDS_SSI_EXISTS_CAPTION, IDS_SSI_EXISTS_TEXT},  // the first code decides
        {{0x0002}, 0, 0},
    };
    SignIn();
    int bracketsSent = 0;
    // Each case later reads box 0 and counts events from zero, so the device and the recorder are
    // reset first. An OK answer is queued only when a box is expected, so that no answer is left
    // over for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes[0]);
        DeviceReset();
        events.Clear();
        server.ForceSsiResults({c.codes});
        if (c.caption) DeviceQueueMessageBoxAnswer(IDOK);
        // The count of closing frames (0x13, 0x12) before the add. The wait below needs exactly
        // one more, whatever the forced result.
        size_t acks = ClientSnacs(0x13, 0x12).size();
        ASSERT_TRUE(engine->AddContact(CString(u"555555"), CString(u"Work"), CString(), 0));
        ++bracketsSent;
        // Every bracket is closed, whatever the answer.
        ASSERT_TRUE(WaitForSnacCount(0x13, 0x12, acks + 1));
        EXPECT_EQ(server.EditBalance(kUin), 0);
        if (c.caption) {
            ASSERT_TRUE(WaitForBoxes(1));
            auto box = DeviceShownMessageBoxes()[0];
            EXPECT_EQ(box.caption, English(c.caption));
            EXPECT_EQ(box.text, English(c.text));
        }
        // Waiting for idle makes the negative checks below mean something: any late reply or event
        // would already have been handled by now.
        WaitUntilIdle();
        EXPECT_EQ(engine->PendingEdits(), 0u);
        // No local item, no server record and no add event: a refused add leaves no trace
        // anywhere.
        EXPECT_EQ(engine->GetCLItem(CString(u"555555")), nullptr);
        EXPECT_FALSE(ServerHas(kUin, "555555", 0));
        EXPECT_EQ(events.Count(Named("OnContactAdd")), 0u);
    }
    // One opening frame (0x13, 0x11) per case, so no case opened a second bracket to retry.
    EXPECT_EQ(ClientSnacs(0x13, 0x11).size(), size_t(bracketsSent));
}

// The server refuses the first add of 666666 because that account requires authorization. The
// engine must send the add again with the TLV 0x0066 mark, and the item ends up waiting for
// authorization.
TEST_F(ServerListTest, AuthorizationRequiredRetriesWithTheMarkUnderANewRequest) {
    server.AddAccount("666666", "x");
    server.RequireAuthorization("666666", true);
    SignIn();
    // Queued for the box that tells the user authorization is needed, so that box does not block
    // the engine's thread.
    DeviceQueueMessageBoxAnswer(IDOK);
    ASSERT_TRUE(engine->AddContact(CString(u"666666"), CString(u"Friends"), CString(u"Eve"), 0));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    CICQCLItem* item = engine->GetCLItem(CString(u"666666"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->AwaitsAuthorization());
    auto adds = ClientSnacs(0x13, 0x08);
    // Exactly two adds: the refused one and the retry. Each has its own request id, so each reply
    // can be matched to its own request.
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_NE(adds[0].snac->requestId, adds[1].snac->requestId);
    oscar::Reader reader(adds[1].snac->payload);
    SsiItem retried;
    ASSERT_TRUE(oscar::ReadSsiItem(reader, retried));
    // TLV 0x0066 is the same mark that Contact() adds for a contact still awaiting authorization.
    EXPECT_NE(oscar::FindTlv(oscar::ParseTlvs(retried.tlvs), 0x0066), nullptr);
    // Registered for presence, bracket closed once, the user told.
    EXPECT_TRUE(server.WaitForSnac(0x03, 0x04));
    ASSERT_TRUE(WaitForEditBalance(0));
    // The retry goes out inside the bracket that is already open, so only one opening frame is
    // sent.
    EXPECT_EQ(ClientSnacs(0x13, 0x11).size(), 1u);
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(DeviceShownMessageBoxes()[0].caption, English(IDS_SSI_AUTH_CAPTION));
    EXPECT_EQ(DeviceShownMessageBoxes()[0].text, English(IDS_SSI_AUTH_TEXT));
}

TEST_F(ServerListTest, OnlyContactsRetryWhenAuthorizationIsRequired) {
    SignIn();
    // Target 0 adds to the ignore list and target 1 adds a group. Both get the forced 0x000E
    // result, which for a contact leads to a retry.
    for (int target : {0, 1}) {
        SCOPED_TRACE(target);
        size_t sent = ClientSnacs(0x13, 0x08).size();
        server.ForceSsiResults({{0x000E}});
        ASSERT_TRUE(target == 0 ? engine->AddContactToIgnoreList(CString(u"777777"))
                                : engine->AddGroup(CString(u"Family")));
        ASSERT_TRUE(WaitForSnacCount(0x13, 0x08, sent + 1));
        WaitUntilIdle();
        // Still sent + 1: neither an ignore-list entry nor a group is sent a second time with the
        // mark.
        EXPECT_EQ(ClientSnacs(0x13, 0x08).size(), sent + 1);  // no second add
        EXPECT_EQ(engine->PendingEdits(), 0u);
    }
    // No box for either target. The authorization box belongs to the contact retry alone.
    EXPECT_TRUE(DeviceShownMessageBoxes().empty());
}

TEST_F(ServerListTest, RenamesChangeTheListOnlyWhenAcknowledged) {
    SignIn();
    SignInSecond();
    CICQCLGroup* work = GroupNamed(*engine, u"Work");
    ASSERT_NE(work, nullptr);
    // Holding the acks keeps both updates unanswered, which shows the engine does not change names
    // before the server has agreed.
    server.HoldSsiAcks(true);
    ASSERT_TRUE(engine->RenameGroup(work, CString(u"Office")));
    ASSERT_TRUE(engine->RenameContact(engine->GetCLItem(CString(u"222222")), CString(u"Robert")));
    // This counts every 0x09 frame since sign-in. None were sent before, so 2 means the group
    // update and the contact update.
    ASSERT_TRUE(WaitForSnacCount(0x13, 0x09, 2));
    WaitUntilIdle();
    // Both names are unchanged while the updates are unanswered.
    EXPECT_EQ(Text(work->GetName()), u"Work");
    EXPECT_EQ(Text(engine->GetCLItem(CString(u"222222"))->GetName()), u"Bob");
    server.HoldSsiAcks(false);
    ASSERT_TRUE(events.WaitFor(Named("OnGroupUpdate")));
    ASSERT_TRUE(events.WaitFor(Named("OnContactUpdate")));
    EXPECT_EQ(Text(work->GetName()), u"Office");
    EXPECT_EQ(Text(engine->GetCLItem(CString(u"222222"))->GetName()), u"Robert");
    // Pushed to the other session and applied whole: the group's new name too.
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnGroupUpdate")));
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnContactUpdate")));
    // Looked up by the new name, so the pushed group record must replace the old name on the
    // second session, not merely leave a second group.
    EXPECT_NE(GroupNamed(*second, u"Office"), nullptr);
    EXPECT_EQ(Text(second->GetCLItem(CString(u"222222"))->GetName()), u"Robert");
}

TEST_F(ServerListTest, DeletedContactLeavesBothSessions) {
    SignIn();
    SignInSecond();
    CICQCLItem* bob = engine->GetCLItem(CString(u"222222"));
    ASSERT_TRUE(engine->DeleteContact(bob));
    // Matches by pointer: the event must carry the very item that was deleted. Only the address is
    // compared after the delete.
    ASSERT_TRUE(events.WaitFor([bob](const Event& e) { return e.name == "OnContactDelete" && e.item == bob; }));
    EXPECT_EQ(engine->GetCLItem(CString(u"222222")), nullptr);
    EXPECT_FALSE(ServerHas(kUin, "222222", 0));
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnContactDelete")));
    EXPECT_EQ(second->GetCLItem(CString(u"222222")), nullptr);
    // The group's member list no longer names it, here and on the server.
    EXPECT_EQ(Members(GroupNamed(*engine, u"Friends")->ssiTlvs), std::vector<uint16_t>{0x0102});
    EXPECT_TRUE(server.WaitForFrame([](const oscar::RecordedFrame& f) {
        if (!f.snac || f.snac->family != 0x13 || f.snac->subtype != 0x09) return false;
        oscar::Reader reader(f.snac->payload);
        SsiItem group;
        return oscar::ReadSsiItem(reader, group) && oscar::SsiMembers(group) == std::vector<uint16_t>{0x0102};
    }));
}

TEST_F(ServerListTest, DeletedGroupTakesItsMembersWithEvents) {
    SignIn();
    SignInSecond();
    CICQCLGroup* friends = GroupNamed(*engine, u"Friends");
    ASSERT_TRUE(engine->DeleteGroup(friends));
    ASSERT_TRUE(events.WaitFor([friends](const Event& e) { return e.name == "OnGroupDelete" && e.group == friends; }));
    // Friends has two members, so two contact deletes must follow the group delete.
    EXPECT_TRUE(events.WaitForCount(Named("OnContactDelete"), 2));
    EXPECT_EQ(GroupNamed(*engine, u"Friends"), nullptr);
    EXPECT_EQ(engine->GetCLItem(CString(u"333333")), nullptr);
    // The Friends group record and both of its contacts all carry group id 1, so none may be left
    // on the server. The name of any item left is printed.
    for (const SsiItem& item : server.ServerItems(kUin)) EXPECT_NE(item.groupId, 1) << item.name;
    // The group and member deletes must all go inside brackets that are then closed before the
    // second session is checked.
    ASSERT_TRUE(WaitForEditBalance(0));
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnGroupDelete")));
    ASSERT_TRUE(secondEvents.WaitForCount(Named("OnContactDelete"), 2));
    EXPECT_EQ(GroupNamed(*second, u"Friends"), nullptr);
}

TEST_F(ServerListTest, PushedGroupDeleteRemovesItsMembers) {
    SignIn();
    CICQCLItem* carol = engine->GetCLItem(CString(u"333333"));
    SsiItem friends = BaseList()[0];
    // Only the group's record is pushed, with result 0x000A. Carol has no record of her own in the
    // push, so the engine must remove her because she is in the group.
    server.PushSsi(kUin, 0x000A, friends);
    ASSERT_TRUE(events.WaitFor(Named("OnGroupDelete")));
    ASSERT_TRUE(events.WaitFor([carol](const Event& e) { return e.name == "OnContactDelete" && e.item == carol; }));
    EXPECT_EQ(GroupNamed(*engine, u"Friends"), nullptr);
}

TEST_F(ServerListTest, AddedGroupAppearsOnBothSessions) {
    SignIn();
    SignInSecond();
    ASSERT_TRUE(engine->AddGroup(CString(u"Family")));
    ASSERT_TRUE(events.WaitFor(Named("OnGroupAdd")));
    EXPECT_NE(GroupNamed(*engine, u"Family"), nullptr);
    // Type 1 is the group record type that Group() builds.
    EXPECT_TRUE(ServerHas(kUin, "Family", 1));
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnGroupAdd")));
    EXPECT_NE(GroupNamed(*second, u"Family"), nullptr);
}

TEST_F(ServerListTest, MovedContactKeepsItsItem) {
    SignIn();
    SignInSecond();
    CICQCLItem* bob = engine->GetCLItem(CString(u"222222"));
    CICQCLGroup* work = GroupNamed(*engine, u"Work");
    ASSERT_TRUE(engine->MoveContact(bob, work));
    // Matched by pointer: the move updates the same item in place instead of deleting it and
    // adding a new one.
    ASSERT_TRUE(events.WaitFor([bob](const Event& e) { return e.name == "OnContactUpdate" && e.item == bob; }));
    EXPECT_EQ(engine->GetCLGroup(bob), work);
    EXPECT_EQ(Text(bob->GetName()), u"Bob");
    ASSERT_TRUE(WaitForEditBalance(0));
    auto items = server.ServerItems(kUin);
    auto onServer = std::find_if(items.begin(), items.end(), [](const SsiItem& i) { return i.name == "222222"; });
    ASSERT_NE(onServer, items.end());
    EXPECT_EQ(onServer->groupId, 2);
    // Exactly one record named 222222 is on the server, so the move did not leave the old record
    // in group 1 next to the new one in group 2.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const SsiItem& i) { return i.name == "222222"; }), 1);
    // The second session sees the move as an add, since the server pushes a new record to it.
    ASSERT_TRUE(secondEvents.WaitFor(Named("OnContactAdd")));
    CICQCLItem* seen = second->GetCLItem(CString(u"222222"));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(Text(second->GetCLGroup(seen)->GetName()), u"Work");
}

TEST_F(ServerListTest, TemporaryContactBecomesTheListedOne) {
    SignIn();
    // A message from a uin that is not in the list makes the engine create a temporary item for
    // it.
    ASSERT_TRUE(server.SendMessage(kUin, "444444", 1, ChannelOneText("hi")));
    ASSERT_TRUE(events.WaitFor(Named("OnReceivMessage")));
    CICQCLItem* temporary = engine->GetCLItem(CString(u"444444"));
    ASSERT_NE(temporary, nullptr);
    events.Clear();
    ASSERT_TRUE(engine->AddContact(CString(u"444444"), CString(u"Work"), CString(u"Dan"), 0));
    // Adding the sender must update that temporary item and file it under Work, not create a
    // second item for the same uin.
    ASSERT_TRUE(events.WaitFor([temporary](const Event& e) { return e.name == "OnContactUpdate" && e.item == temporary; }));
    EXPECT_EQ(engine->GetCLGroup(temporary), GroupNamed(*engine, u"Work"));
    EXPECT_EQ(temporary->inServerList, 1);
    // Checks every event since the clear: no add may appear, because the item already existed.
    for (const Event& e : events.Events()) EXPECT_NE(e.name, "OnContactAdd");
}

// Three adds go out while the acks are held, so none is confirmed when the next id is chosen.
// Group ids and item ids are put in one list and must all differ.
TEST_F(ServerListTest, AddsInFlightTakeDifferentIds) {
    SignIn();
    server.HoldSsiAcks(true);
    ASSERT_TRUE(engine->AddContact(CString(u"444444"), CString(u"Work"), CString(), 0));
    ASSERT_TRUE(engine->AddContactToVisibleList(CString(u"555555")));
    ASSERT_TRUE(engine->AddGroup(CString(u"Family")));
    ASSERT_TRUE(WaitForSnacCount(0x13, 0x08, 3));
    std::vector<uint16_t> ids;
    std::vector<uint32_t> requests;
    for (const auto& frame : ClientSnacs(0x13, 0x08)) {
        oscar::Reader reader(frame.snac->payload);
        SsiItem item;
        ASSERT_TRUE(oscar::ReadSsiItem(reader, item));
        // A group record (type 1) is known by its group id, any other record by its item id.
        ids.push_back(item.type == 1 ? item.groupId : item.itemId);
        requests.push_back(frame.snac->requestId);
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, std::unique returns end() only if no two neighbours are equal, which means
    // there are no duplicates.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(std::unique(requests.begin(), requests.end()), requests.end());
    server.HoldSsiAcks(false);
    ASSERT_TRUE(events.WaitFor(Named("OnGroupAdd")));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    // The visible-list entry is stored on the server as a record of type 2.
    EXPECT_TRUE(ServerHas(kUin, "555555", 2));
}

TEST_F(ServerListTest, SameContactInTwoGroupsIsEditedByIds) {
    std::vector<SsiItem> list = BaseList();
    // Work now lists 0x0007, a second record for 222222, so the same uin appears as one item in
    // Friends and another in Work.
    list[3] = Group("Work", 2, {0x0007});
    list.push_back(Contact("222222", 2, 0x0007, "Bob at work"));
    server.SetServerItems(kUin, list);
    SignIn();
    CICQCLGroup* work = GroupNamed(*engine, u"Work");
    ASSERT_EQ(work->size(), 1u);
    // The two items must be separate objects, so the delete below can only be told apart by their
    // group and item ids.
    auto* atWork = static_cast<CICQCLItem*>(work->front());
    CICQCLItem* atFriends = static_cast<CICQCLItem*>(GroupNamed(*engine, u"Friends")->front());
    ASSERT_NE(atWork, atFriends);
    ASSERT_TRUE(engine->DeleteContact(atWork));
    ASSERT_TRUE(events.WaitFor([atWork](const Event& e) { return e.name == "OnContactDelete" && e.item == atWork; }));
    // The Friends copy of Bob is untouched: Friends still has two members and Bob keeps his nick.
    EXPECT_EQ(GroupNamed(*engine, u"Friends")->size(), 2u);
    EXPECT_EQ(Text(atFriends->GetName()), u"Bob");
    EXPECT_TRUE(work->empty());
}

TEST_F(ServerListTest, RefusedInputAndOfflineEditsSendNothing) {
    // The engine exists but never signs in, so every edit below must be refused while it is
    // offline.
    MakeEngine();
    // A group built on the stack with group id 1 that is in no engine's list. Rename and delete
    // must refuse it, not act on Friends.
    CICQCLGroup group(nullptr, CString(u"G"), 1, CTLVCol());
    EXPECT_FALSE(engine->AddContact(CString(u"444444"), CString(u"Friends"), CString(), 0));
    EXPECT_FALSE(engine->AddGroup(CString(u"Family")));
    EXPECT_FALSE(engine->RenameGroup(&group, CString(u"H")));
    EXPECT_FALSE(engine->DeleteGroup(&group));
    EXPECT_FALSE(engine->AddContactToIgnoreList(CString(u"1")));
    SignIn();
    // Refused after sign-in: an empty or all-blank uin, an unknown group, a blank group name and
    // an empty visible-list entry.
    EXPECT_FALSE(engine->AddContact(CString(u""), CString(u"Friends"), CString(), 0));
    EXPECT_FALSE(engine->AddContact(CString(u"   "), CString(u"Friends"), CString(), 0));
    EXPECT_FALSE(engine->AddContact(CString(u"444444"), CString(u"Nowhere"), CString(), 0));
    EXPECT_FALSE(engine->AddGroup(CString(u" ")));
    EXPECT_FALSE(engine->AddContactToVisibleList(CString()));
    WaitUntilIdle();
    // Neither adds nor bracket openings may have been sent for the refused calls.
    EXPECT_TRUE(ClientSnacs(0x13, 0x08).empty());
    EXPECT_TRUE(ClientSnacs(0x13, 0x11).empty());
    // Screen names are kept as the server compares them.
    ASSERT_TRUE(engine->AddContact(CString(u"Some Body"), CString(u"Work"), CString(), 0));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    // "Some Body" is stored as "somebody": the space is dropped and the letters lowercased, both
    // in the engine and on the server.
    EXPECT_NE(engine->GetCLItem(CString(u"somebody")), nullptr);
    EXPECT_TRUE(ServerHas(kUin, "somebody", 0));
}

TEST_F(ServerListTest, LargeGroupUpdateStillReachesTheServer) {
    std::vector<SsiItem> list = BaseList();
    std::vector<uint16_t> members;
    // Ids 100 to 699 give 600 members. Their member list is 1,200 bytes, and 1,202 with the new
    // contact.
    for (uint16_t id = 100; id < 700; ++id) {
        members.push_back(id);
        list.push_back(Contact(std::to_string(900000 + id), 2, id, ""));
    }
    list[3] = Group("Work", 2, members);
    // 606 records at 200 per reply come back as four replies (200, 200, 200, 6).
    server.SetServerItems(kUin, list, 200);
    SignIn();
    ASSERT_TRUE(engine->AddContact(CString(u"444444"), CString(u"Work"), CString(), 0));
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    ASSERT_TRUE(server.WaitForFrame([](const oscar::RecordedFrame& f) {
        if (!f.snac || f.snac->family != 0x13 || f.snac->subtype != 0x09) return false;
        oscar::Reader reader(f.snac->payload);
        SsiItem group;
        // 600 old members plus the new one make 601, so the whole list has to reach the server in
        // one update.
        return oscar::ReadSsiItem(reader, group) && oscar::SsiMembers(group).size() == 601;
    }));
    ASSERT_TRUE(server.WaitUntilHandled());
    auto items = server.ServerItems(kUin);
    auto work = std::find_if(items.begin(), items.end(), [](const SsiItem& i) { return i.type == 1 && i.groupId == 2; });
    ASSERT_NE(work, items.end());
    EXPECT_EQ(oscar::SsiMembers(*work).size(), 601u);
    // No box: a list of this size is sent without being refused.
    EXPECT_TRUE(DeviceShownMessageBoxes().empty());
}

TEST_F(ServerListTest, AcknowledgementOfAnUnknownRequestIsIgnored) {
    SignIn();
    // An ack with request id 0x7ABC that no edit used, and a result of 0. The engine must drop it
    // and not apply it to any pending edit.
    server.Session(kUin)->SendSnac(0x0013, 0x000E, 0, 0x7ABC, Writer().U16(0).Get());
    WaitUntilIdle();
    EXPECT_EQ(GroupNamed(*engine, u"Friends")->size(), 2u);
    // State 2 is the state SignInSecond waits for after sign-on, so the stray ack did not break
    // the session.
    EXPECT_EQ(engine->GetSessionState(), 2);
}

TEST_F(ServerListTest, ContactMenuEditsTheLists) {
    SignIn();
    CICQCLItem* bob = engine->GetCLItem(CString(u"222222"));
    // Chat, rename, details, history, then visible, invisible and ignore list, then
    // delete; no authorization entry, as Bob does not wait for it.
    auto entry = [&](size_t index) -> CMenuItemInfo {
        CMenuInfo menu = bob->GetMenu();
        // Eight entries, since Bob does not await authorization. std::min below caps the index so
        // a shorter menu cannot be read past its end.
        EXPECT_EQ(menu.items.size(), 8u);
        auto at = menu.items.begin();
        std::advance(at, std::min(index, menu.items.size() - 1));
        return *at;
    };
    ASSERT_NE(entry(6).handler, nullptr);
    // The menu is built again on each call, so the same slot toggles: first it adds to the ignore
    // list, then it removes from it.
    entry(6).handler(engine.get(), bob);  // add to the ignore list
    ASSERT_TRUE(events.WaitFor([bob](const Event& e) { return e.name == "OnContactUpdate" && e.item == bob; }));
    EXPECT_TRUE(bob->inIgnoreList);
    entry(6).handler(engine.get(), bob);  // now: remove from it
    // Checked with no wait, so taking an item off the ignore list is expected to change the flag
    // right away.
    EXPECT_FALSE(bob->inIgnoreList);
    DeviceQueueMessageBoxAnswer(IDNO);
    // Answered No: the contact must stay, so the only delete frame (0x13, 0x0A) is the one for the
    // ignore record removed above.
    entry(7).handler(engine.get(), bob);
    EXPECT_TRUE(ClientSnacs(0x13, 0x0A).size() == 1u);  // only the ignore record's
    DeviceQueueMessageBoxAnswer(IDYES);
    entry(7).handler(engine.get(), bob);
    ASSERT_TRUE(events.WaitFor([bob](const Event& e) { return e.name == "OnContactDelete" && e.item == bob; }));
    auto boxes = DeviceShownMessageBoxes();
    // Two confirmation boxes: the refused one and the accepted one. Box 0, checked below, is the
    // one answered No.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[0].caption, English(IDS_DELETE_CONTACT_CAPTION));
    EXPECT_EQ(boxes[0].text, English(IDS_DELETE_CONTACT_TEXT));
}

TEST_F(ServerListTest, GroupTooLargeEvenForTheLargerPacketIsRefusedVisibly) {
    // 4,100 members: the member list alone is 8,200 bytes, past the 8 KB
    // the engine sends in one edit.
    std::vector<SsiItem> list = BaseList();
    std::vector<uint16_t> members;
    for (uint16_t id = 1000; id < 5100; ++id) members.push_back(id);
    list[3] = Group("Work", 2, members);
    server.SetServerItems(kUin, list);
    SignIn();
    ASSERT_EQ(Members(GroupNamed(*engine, u"Work")->ssiTlvs).size(), 4100u);
    DeviceQueueMessageBoxAnswer(IDOK);
    ASSERT_TRUE(engine->AddContact(CString(u"444444"), CString(u"Work"), CString(), 0));
    // The contact is still added to the list, even though the group update carrying it is refused
    // as too large.
    ASSERT_TRUE(events.WaitFor(Named("OnContactAdd")));
    ASSERT_TRUE(WaitForBoxes(1));
    auto box = DeviceShownMessageBoxes()[0];
    EXPECT_EQ(box.caption, English(IDS_SSI_INVALID_CAPTION));
    EXPECT_EQ(box.text, English(IDS_SSI_INVALID_TEXT));
    // Nothing half-sent, and the bracket is closed.
    ASSERT_TRUE(WaitForEditBalance(0));
    WaitUntilIdle();
    // No group update frame was sent at all, rather than a cut-down member list.
    EXPECT_TRUE(ClientSnacs(0x13, 0x09).empty());
    EXPECT_EQ(engine->GetSessionState(), 2);
}
