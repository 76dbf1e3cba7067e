// Every reader of the meta family's replies (details parts, search results,
// save acknowledgements, offline messages), fed the same bytes as the data
// of one 0x0015/0x0003 SNAC: none may read outside its frame, each reports
// a size inside it or 0, and applying a parsed part stays inside the
// details' fixed slots.
#include <cstdint>
#include <memory>
#include <vector>

#include "snacwire/Family15Search.h"
#include "snacwire/Family15UserInfo.h"

namespace {

template <class Packet>
Packet* Check(Packet& packet, const std::vector<BYTE>& frame) {
    int parsed = packet.Parse(frame.data(), static_cast<int>(frame.size()));
    if (parsed < 0 || parsed > static_cast<int>(frame.size())) __builtin_trap();
    return parsed ? &packet : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF - 10) return 0;
    // The frame and SNAC headers are made to fit the input; the first byte
    // also picks the "more follow" flag.
    size_t length = size + 10;
    std::vector<BYTE> frame{0x2A, 0x02, 0x00, 0x01, BYTE(length >> 8), BYTE(length),
                            0x00, 0x15, 0x00, 0x03, 0x00, BYTE(size && (data[0] & 1)), 0, 0, 0, 7};
    frame.insert(frame.end(), data, data + size);

    CSRV_META_REPLY reply;
    Check(reply, frame);
    CSRV_META_USERINFO head;
    if (Check(head, frame)) {
        std::unique_ptr<CSRV_META_USERINFO> part(NewUserInfoReader(head.replySubtype));
        if (!part) __builtin_trap();  // a head that parsed names a known part
        CFullUserInfo info;
        if (Check(*part, frame)) part->Apply(info);
        if (info.emails.size() > 255) __builtin_trap();
    }
    for (WORD subtype : {kInfoBasic, kInfoMore, kInfoEmail, kInfoHomepageCategory, kInfoWork, kInfoNotes,
                         kInfoInterests, kInfoAffiliations}) {
        std::unique_ptr<CSRV_META_USERINFO> part(NewUserInfoReader(subtype));
        CFullUserInfo info;
        if (Check(*part, frame)) part->Apply(info);
    }
    CSRV_USER_FOUND found;
    if (Check(found, frame)) (void)found.person.nick.GetLength();
    CSRV_META_SAVE_ACK ack;
    Check(ack, frame);
    CSRV_OFFLINE_MESSAGE offline;
    Check(offline, frame);
    return 0;
}
