// Service family (0x0001): the packets of the service set-up during the
// sign-on and the status word, in subtype order.
#pragma once

#include <utility>
#include <vector>

#include "snacwire/CICQPacket.h"

// The families this client speaks, with their versions, in the order the
// version list and the ready packet carry them.
struct FamilyVersion {
    WORD family;
    WORD version;
};
extern const FamilyVersion kClientFamilies[10];

// 0x0001/0x0002: client ready, with the tool id and version per family.
class CCLI_READY : public CClientPacket<CSNACPacket> {
public:
    CCLI_READY(WORD sequence, DWORD requestId) : CClientPacket(sequence, 0, 0x0001, 0x0002, 0, requestId) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;
};

// 0x0001/0x0003: the server's families. Any SNAC frame is accepted.
class CSRV_FAMILIES : public CServerPacket<CSNACPacket> {};

// 0x0001/0x0006: rate information request (no payload).
class CCLI_RATES_REQUEST : public CClientPacket<CSNACPacket> {
public:
    CCLI_RATES_REQUEST(WORD sequence, DWORD requestId) : CClientPacket(sequence, 0, 0x0001, 0x0006, 0, requestId) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;
};

// 0x0001/0x0007: rate classes; only their ids are kept, for the answer.
class CSRV_RATE_LIMIT_INFO : public CServerPacket<CSNACPacket> {
public:
    int Parse(const BYTE* in, int available) override;
    std::vector<WORD> classIds;
};

// 0x0001/0x0008: acknowledges the rate classes by id.
class CCLI_RATES_ACK : public CClientPacket<CSNACPacket> {
public:
    // Keeps its own copy: the packet may be written after the caller's
    // vector is gone.
    CCLI_RATES_ACK(WORD sequence, DWORD requestId, std::vector<WORD> classIds)
        : CClientPacket(sequence, 0, 0x0001, 0x0008, 0, requestId), m_classIds(std::move(classIds)) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

private:
    std::vector<WORD> m_classIds;
};

// 0x0001/0x0017: the family versions this client wants.
class CCLI_FAMILIES_VERSIONS : public CClientPacket<CSNACPacket> {
public:
    CCLI_FAMILIES_VERSIONS(WORD sequence, DWORD requestId)
        : CClientPacket(sequence, 0, 0x0001, 0x0017, 0, requestId) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;
};

// 0x0001/0x0018: the server's versions. Any SNAC frame is accepted.
class CSRV_FAMILIES_VERSIONS : public CServerPacket<CSNACPacket> {};

// 0x0001/0x001E: status flags and status; `status` is the engine's value
// (the wire status with its bytes exchanged) and goes out big-endian.
class CCLI_SETxSTATUS : public CClientPacket<CSNACPacket> {
public:
    CCLI_SETxSTATUS(WORD sequence, DWORD requestId, WORD statusFlags, WORD status, bool fullForm)
        : CClientPacket(sequence, 0, 0x0001, 0x001E, 0, requestId),
          m_statusFlags(statusFlags), m_status(status), m_fullForm(fullForm) {}
    unsigned int Pack(BYTE* out, unsigned int capacity) override;

    // The fixed cookie of the direct-connection information.
    static constexpr DWORD kConnectionCookie = 0x5A41564F;

private:
    WORD m_statusFlags;
    WORD m_status;
    bool m_fullForm;
};

// Exchanges the two bytes of a status (engine value <-> wire value).
inline WORD SwapStatus(WORD status) { return static_cast<WORD>(status << 8 | status >> 8); }
