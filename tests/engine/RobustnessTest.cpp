// What real servers and peers do that the happy path does not: frames as
// large as the length field allows, long lists, refusals followed by a new
// sign-in, peers that stop reading, sign-off and shutdown at awkward times.
#include <algorithm>
#include <string>
#include <thread>

#include "platform/ui/Device.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Hex.h"

using oscar::Bytes;
using oscar::RecordedFrame;
using oscar::Writer;

namespace {

Bytes Record(const std::string& name, uint16_t group, uint16_t item, uint16_t type) {
    return Writer().U16(uint16_t(name.size())).Text(name).U16(group).U16(item).U16(type).U16(0).Get();
}

// `count` contacts in group 1, spread over `parts` server-list replies.
std::vector<Bytes> LargeList(int count, int parts) {
    std::vector<Bytes> replies;
    int next = 0;
    for (int part = 0; part < parts; ++part) {
        std::vector<Bytes> records;
        if (part == 0) records.push_back(Record("Everybody", 1, 0, 1));
        int end = count * (part + 1) / parts;
        for (; next < end; ++next)
            records.push_back(Record(std::to_string(100000 + next), 1, uint16_t(10 + next), 0));
        Writer w;
        w.U8(0).U16(uint16_t(records.size()));
        for (const Bytes& r : records) w.Raw(r);
        replies.push_back(w.U32(part + 1 == parts ? 1234 : 0).Get());
    }
    return replies;
}

size_t ContactCount(const CContactList& list) {
    ContactListGuard guard(list);
    size_t count = 0;
    for (CCLGroup* group : list) count += group->size();
    return count;
}

}  // namespace

TEST_F(EngineTest, AThousandContactsLoadInOnePacketAndInSeveral) {
    for (int parts : {1, 4}) {
        SCOPED_TRACE(parts);
        std::vector<Bytes> list = LargeList(1000, parts);
        if (parts == 1) {
            ASSERT_GT(list[0].size(), 8192u);  // more than the old 8 KB assembly buffer
        }
        server.SetServerList(kUin, list);
        size_t before = server.Frames().size();
        SignIn();
        EXPECT_EQ(ContactCount(engine->GetContactList()), 1000u);
        EXPECT_NE(engine->GetCLItem(CString(u"100999")), nullptr);
        // Every contact is registered for presence, in packets that fit.
        std::string registered;
        std::vector<RecordedFrame> frames = server.Frames();
        for (size_t i = before; i < frames.size(); ++i) {
            const RecordedFrame& f = frames[i];
            if (!f.snac || f.snac->family != 3 || f.snac->subtype != 4) continue;
            EXPECT_LE(f.frame.data.size(), 1024u - 6u);
            registered += oscar::ToString(f.snac->payload);
        }
        EXPECT_NE(registered.find(std::string("\x06") + "100999"), std::string::npos);
        engine.reset();
    }
}

TEST_F(EngineTest, TheLargestFrameTheLengthFieldAllowsIsRead) {
    SignIn();
    // A frame of 65,535 data bytes (an ignored family), then a message.
    Bytes huge = oscar::SnacData(0x0002, 0x0006, 0, 0, Bytes(65535 - 10, 'x'));
    server.Session(kUin)->SendFrame(2, huge);
    ASSERT_TRUE(server.SendMessage(kUin, "222222", 1,
                                   Writer().Tlv(0x0002, Writer().U8(5).U8(1).U16(1).U8(1).U8(1).U8(1).U16(4 + 3)
                                                             .U16(0).U16(0).Text("hey").Get()).Get()));
    ASSERT_TRUE(events.WaitFor([](const Event& e) { return e.name == "OnReceivMessage" && e.text == u"hey"; }));
    EXPECT_EQ(engine->GetSessionState(), 2);
}
