// The test server's user directory: the details each account keeps, the
// details requests answered in their eight parts, saves stored so the next
// request returns them, and the three searches over the accounts, answered
// with "more" and "last" results. Faults on demand.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/oscar/OscarWire.h"

namespace oscar {

class Connection;
class TestServer;
struct Snac;

using Category = std::pair<uint16_t, std::string>;

// What the server keeps about an account; texts are in the client's code
// page, as the server stores them.
struct Details {
    std::string nick, first, last, email;
    std::string homeCity, homeState, homePhone, homeFax, homeStreet, cellular, homeZip;
    uint16_t homeCountry = 0;
    int8_t gmtOffset = 0;
    uint8_t authorization = 1;  // 0: authorization required
    uint8_t webAware = 0;
    uint8_t directConnection = 0;
    uint8_t publishEmail = 0;
    uint16_t age = 0;
    uint8_t gender = 0;
    std::string homepage;
    uint16_t birthYear = 0;
    uint8_t birthMonth = 0, birthDay = 0;
    uint8_t languages[3] = {0, 0, 0};
    std::string originCity, originState;
    uint16_t originCountry = 0;
    uint8_t maritalStatus = 0;
    std::string distribution, extra;
    std::vector<std::string> emails;
    std::string workCity, workState, workPhone, workFax, workStreet, workZip;
    uint16_t workCountry = 0;
    std::string company, department, position;
    uint16_t occupation = 0;
    std::string workHomepage;
    std::string notes;
    std::vector<Category> interests;      // up to 4
    std::vector<Category> pastBackgrounds;  // 3
    std::vector<Category> affiliations;     // 3
};

enum class DirectoryFault {
    None,
    FailBasic,         // the basic part answers result 0x14
    OverlongString,    // the basic part's nick claims more bytes than the packet holds
    TooManyInterests,  // the interests part carries six entries
    RefuseSaves,       // saves are answered with result 0x14 and not kept
};

class Directory {
public:
    explicit Directory(TestServer& server) : server_(server) {}

    void SetDetails(const std::string& uin, const Details& details);
    Details GetDetails(const std::string& uin) const;
    void SetFault(DirectoryFault fault);
    // Searches are recorded but never answered.
    void NeverAnswerSearches(bool never);
    // The TLVs (type, data) of every save request, in arrival order.
    std::vector<std::vector<Tlv>> Saves() const;

    // Answers a meta information request (type 0x07D0); `body` starts at
    // the request's subtype.
    void Answer(Connection& connection, const Snac& snac, uint32_t ownUin, const Bytes& metaSequence,
                const Bytes& body);

private:
    void AnswerDetails(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, uint32_t target);
    void AnswerSearch(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, uint16_t subtype,
                      const std::vector<Tlv>& tlvs);
    void Save(Connection& c, const Snac& s, uint32_t ownUin, const Bytes& seq, const std::vector<Tlv>& tlvs);

    TestServer& server_;
    mutable std::mutex lock_;
    std::map<std::string, Details> details_;
    std::vector<std::vector<Tlv>> saves_;
    DirectoryFault fault_ = DirectoryFault::None;
    bool neverAnswer_ = false;
};

// TLVs with little-endian type and length, as meta requests carry them.
std::vector<Tlv> ParseTlvsLE(const Bytes& bytes);

}  // namespace oscar
