#include "snacwire/Family15Meta.h"

unsigned int CCLI_META_REQ::Pack(BYTE* out, unsigned int capacity) {
    ByteWriter writer(out, capacity);
    WriteHeaders(writer);
    size_t tlv = writer.BeginTLV(0x0001);
    size_t chunk = writer.BeginLength16LE();  // the body's size after this field
    writer.Put32LE(m_ownUin);
    writer.Put16LE(m_metaType);
    writer.Put16(m_metaSequence);  // the reply repeats these two bytes as sent
    WriteBody(writer);
    writer.EndLength16LE(chunk);
    writer.EndTLV(tlv);
    return FinishFrame(writer);
}

void CCLI_FULLINFO_REQUEST2::WriteBody(ByteWriter& writer) const {
    writer.Put16LE(0x04D0);
    writer.Put32LE(m_targetUin);
}
