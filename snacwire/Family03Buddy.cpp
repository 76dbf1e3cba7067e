#include "snacwire/Family03Buddy.h"

unsigned int CCLI_BUDDYLIST_ADD::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    for (const CString& id : m_ids) {
        char bytes[256];
        int length = id.GetLength() ? WideCharToMultiByte(CP_ACP, 0, id, id.GetLength(), bytes, 255, nullptr, nullptr)
                                    : 0;
        writer.Put8(static_cast<BYTE>(length));
        writer.PutBytes(bytes, static_cast<size_t>(length));
    }
    return FinishFrame(writer);
}
