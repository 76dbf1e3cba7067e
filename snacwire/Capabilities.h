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

// The 98 known capabilities, keyed by id ("caUTF8support"). Built once, on
// first use, and read-only afterwards, so any thread may look things up.
class CTLVCol;
// The capabilities a contact's presence announced: the 16-byte identifiers
// of TLV 0x000D, then the short forms of TLV 0x0019 widened to 16 bytes.
std::vector<CapabilityBytes> ContactCapabilities(const CTLVCol& presenceTlvs);
bool HasCapability(const std::vector<CapabilityBytes>& list, const char16_t* id);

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
