// Capabilities: the 16-byte identifiers a client announces in its user
// information, and the library's table of the known ones.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "core/CString.h"

constexpr int kCapabilitySize = 16;
using CapabilityBytes = std::array<BYTE, kCapabilitySize>;

// The first ten bytes of this client's own identifiers: seven fixed bytes
// followed by the maker's three-letter mark "ZAV".
extern const BYTE kMakerPrefix[10];

class CCapability {
public:
    CCapability();  // all zero, empty id and name
    // The table's record for these bytes, or one with empty id and name.
    explicit CCapability(const BYTE* identifier);
    CCapability(const CapabilityBytes& identifier, CString id, CString name);
    CCapability(const CCapability&) = default;
    CCapability& operator=(const CCapability&) = default;
    virtual ~CCapability();

    const CapabilityBytes& GetIdentifier() const { return m_identifier; }
    const CString& GetId() const { return m_id; }
    const CString& GetName() const { return m_name; }
    void SetId(const CString& id) { m_id = id; }
    void SetName(const CString& name) { m_name = name; }

private:
    CapabilityBytes m_identifier;
    CString m_id;
    CString m_name;
};

class CTLVCol;

// A contact's capabilities in the order its presence announced them.
using CapabilityList = std::vector<CCapability>;

// The whole 16-byte identifiers of TLV 0x000D (a shorter tail is ignored),
// then the 16-bit short forms of TLV 0x0019 widened to 16 bytes. Each is the
// table's record, or a record with empty id and name when it is unknown.
CapabilityList ContactCapabilities(const CTLVCol& presenceTlvs);
// The first record whose first `n` bytes (1..16) equal those of the table's
// capability `id`, or null. Clients that put a version after a fixed mark
// are recognised by a shorter `n`.
const CCapability* FindCapability(const CapabilityList& list, const char16_t* id, int n = kCapabilitySize);
bool HasCapability(const CapabilityList& list, const char16_t* id, int n = kCapabilitySize);

// The 98 known capabilities, keyed by id ("caUTF8support"). Built once, on
// first use, and read-only afterwards, so any thread may look things up.
class CCapabilityTable {
public:
    static const CCapability* FindById(const CString& id);
    // Walks the table in key order and returns the first record whose 16
    // bytes equal `identifier`.
    static const CCapability* FindByIdentifier(const BYTE* identifier);
    // How many leading bytes of the record identify a client (16 for most).
    static int SignificantLength(const CString& id);
    static const std::map<CString, CCapability*>& All();
    // The identifier of the capability `id`, which must be in the table.
    static const CapabilityBytes& Bytes(const char16_t* id);
};
