#include "snacwire/Family04Messaging.h"

unsigned int CCLI_SETICBM::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    writer.Put16(m_messageChannel);
    writer.Put32(m_messageChannel == 1 ? 0x0000000B : 0x00000003);  // message flags
    writer.Put16(8000);  // largest message SNAC
    writer.Put16(999);   // largest sender warning level
    writer.Put16(999);   // largest receiver warning level
    writer.Put16(0);     // least interval between messages
    writer.Put16(0);     // reserved
    return FinishFrame(writer);
}
