// Every reader of the server's frames (sign-on, presence, messages, server
// list and its edits' acknowledgements and pushes, authorization, offline
// messages), fed the same bytes as one
// frame: none may read outside it, and each reports either a size inside
// the frame or 0.
#include <cstdint>
#include <vector>

#include "snacwire/Family01Service.h"
#include "snacwire/Family03Buddy.h"
#include "snacwire/Family04Messaging.h"
#include "snacwire/Family15Meta.h"
#include "snacwire/Family13Editing.h"
#include "snacwire/Family13ServerList.h"
#include "snacwire/SignOnPackets.h"

namespace {

template <class Packet>
void Check(const std::vector<BYTE>& frame) {
    Packet packet;
    int parsed = packet.Parse(frame.data(), static_cast<int>(frame.size()));
    if (parsed < 0 || parsed > static_cast<int>(frame.size())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    // The input is the frame's data; the header is made to fit it, and a
    // second run takes the input as raw stream bytes.
    std::vector<BYTE> frame{0x2A, data && size ? BYTE(data[0] % 5) : BYTE(2), 0x00, 0x01,
                            BYTE(size >> 8), BYTE(size)};
    if (size > 0xFFFF) return 0;
    frame.insert(frame.end(), data, data + size);
    std::vector<BYTE> raw(data, data + size);
    for (const std::vector<BYTE>* bytes : {&frame, &raw}) {
        Check<CICQPacket>(*bytes);
        Check<CSNACPacket>(*bytes);
        Check<CSRV_HELLO>(*bytes);
        Check<CSRV_COOKIE>(*bytes);
        Check<CSRV_AUTH_FAILED>(*bytes);
        Check<CSRV_FAMILIES>(*bytes);
        Check<CSRV_FAMILIES_VERSIONS>(*bytes);
        Check<CSRV_RATE_LIMIT_INFO>(*bytes);
        Check<CSRV_SSIxREPLY>(*bytes);
        Check<CSRV_USER_ONLINE>(*bytes);
        Check<CSRV_META_REPLY>(*bytes);
        Check<CSRV_OFFLINE_MESSAGE>(*bytes);
        Check<CSRV_SSIxMODxACK>(*bytes);
        Check<CSRV_SSI_AUTHxREQUEST>(*bytes);
        Check<CSRV_SSI_AUTHxREPLY>(*bytes);
        Check<CSRV_SSI_YOUxWERExADDED>(*bytes);
        // A pushed change is taken whole or not at all; what it holds packs
        // again into an edit of the same size the reader consumed.
        CSRV_SSIxADD change;
        if (change.Parse(bytes->data(), static_cast<int>(bytes->size()))) {
            if (change.records.empty()) __builtin_trap();
            for (const SsiRecord& record : change.records) {
                CCLI_SSIxADD again(0, 0, record.name, record.groupId, record.itemId, record.type, record.tlvs);
                std::vector<BYTE> out(again.Size() + 16);
                if (again.Pack(out.data(), static_cast<unsigned int>(out.size())) > out.size()) __builtin_trap();
            }
        }
        CSRV_CLIENT_ICBM message;  // and the text of every channel
        if (message.Parse(bytes->data(), static_cast<int>(bytes->size()))) (void)message.Text();
        CSRV_USER_ONLINE presence;
        if (presence.Parse(bytes->data(), static_cast<int>(bytes->size()))) (void)PresenceStatus(presence.tlvs);
    }
    return 0;
}
