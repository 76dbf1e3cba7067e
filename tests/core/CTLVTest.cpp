/*
 * Tests CTLV, a record of a 16-bit type and a data block it owns, and CTLVCol, an ordered list of
 * such records that parses them from bytes and writes them back. On the wire each record is a
 * big-endian type, a big-endian length and then the data, a 4-byte header in all; GetBuffer can
 * write the header little-endian instead. Unpack appends what it parses, keeps records read before
 * a bad one, and returns the serialized size of the whole collection.
 */
#include "core/CTLV.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Copies the record's data out so tests compare it by value.
std::vector<BYTE> Data(const CTLV& record) {
    return std::vector<BYTE>(record.GetData(), record.GetData() + record.GetDataLength());
}

// GetBuffer returns a block of GetDataLength bytes; this copies it out and releases it with
// std::free.
std::vector<BYTE> Serialized(const CTLVCol& collection, int littleEndian) {
    BYTE* block = collection.GetBuffer(littleEndian);
    std::vector<BYTE> bytes(block, block + collection.GetDataLength());
    std::free(block);
    return bytes;
}

}  // namespace

TEST(CTLV, ConstructorsHoldBigEndianValues) {
    // The numeric constructors store the value big-endian at its own width: 2 bytes for WORD, 4
    // for DWORD, 1 for BYTE.
    EXPECT_EQ(Data(CTLV(5, WORD(0x1234))), (std::vector<BYTE>{0x12, 0x34}));
    EXPECT_EQ(Data(CTLV(5, DWORD(1))), (std::vector<BYTE>{0, 0, 0, 1}));
    EXPECT_EQ(Data(CTLV(5, BYTE(0xFF))), (std::vector<BYTE>{0xFF}));
    CTLV none;
    EXPECT_EQ(none.GetType(), 65535);
    EXPECT_EQ(none.GetDataLength(), 0);
}

TEST(CTLV, RawRecordAndCopiesOwnTheirData) {
    BYTE raw[] = {0x00, 0x09, 0x00, 0x03, 'a', 'b', 'c', 0xEE};
    // The header gives type 9 and length 3, so only abc is taken and the trailing 0xEE is left;
    // changing raw afterwards shows the data was copied.
    CTLV parsed(raw);
    raw[4] = 'X';
    EXPECT_EQ(parsed.GetType(), 9);
    EXPECT_EQ(Data(parsed), (std::vector<BYTE>{'a', 'b', 'c'}));

    CTLV copy(parsed);
    CTLV assigned;
    assigned = parsed;
    // Load replaces parsed's type and data, here type 1 with one byte, while the earlier copies
    // keep abc.
    parsed.Load(1, 1, raw);
    EXPECT_EQ(Data(copy), (std::vector<BYTE>{'a', 'b', 'c'}));
    EXPECT_EQ(Data(assigned), (std::vector<BYTE>{'a', 'b', 'c'}));
    EXPECT_EQ(parsed.GetType(), 1);

    // Reloading a record from its own data keeps the bytes.
    copy.Load(2, 2, copy.GetData() + 1);
    EXPECT_EQ(Data(copy), (std::vector<BYTE>{'b', 'c'}));
    // 0x8000 sorting above 1 shows records order by type compared as unsigned 16-bit values.
    EXPECT_TRUE(CTLV(1, BYTE(0)) < CTLV(0x8000, BYTE(0)));
}

TEST(CTLVCol, UnpackFollowsTheTailRules) {
    struct Case {
        std::vector<BYTE> input;
        int expectedSize;
        std::vector<WORD> types;
    } cases[] = {
        {{0x00, 0x01, 0x00, 0x02, 0xAA, 0xBB}, 6, {1}},
        {{0x00, 0x01, 0x00, 0x00}, 0, {}},                                   // 4 bytes: nothing
        {{0x00, 0x01, 0x00, 0x01, 0xAA, 0x00, 0x02, 0x00, 0x00}, 5, {1}},   // zero-length tail ignored
        {{0x00, 0x01, 0x00, 0x05, 0xAA, 0xBB}, 0, {}},                       // runs past the end
        {{0x00, 0x07, 0x00, 0x01, 0x01, 0x00, 0x07, 0x00, 0x01, 0x02}, 10, {7, 7}},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x09}, 9, {1, 2}},  // zero-length record inside
        {{0x00, 0x01, 0x00, 0x01, 0xAA, 0x00, 0x02, 0x00, 0x09, 0x01}, 5, {1}},  // second runs past the end
        {{0x00, 0x01, 0x00, 0x01, 0xAA, 0x00, 0x02, 0x00}, 5, {1}},          // 3-byte tail ignored
    };
    // Each input goes into a fresh collection. A zero-length record is kept when more bytes
    // follow, but dropped when it is the last 4 bytes; a tail under 4 bytes, or a record whose
    // length runs past the end, stops parsing. Example: type 1 length 0, then type 2 length 1 with
    // one byte gives types 1 and 2, size 9.
    for (const Case& c : cases) {
        CTLVCol collection;
        EXPECT_EQ(collection.Unpack(c.input.data(), static_cast<int>(c.input.size())), c.expectedSize);
        std::vector<WORD> types;
        for (const CTLV& record : collection) types.push_back(record.GetType());
        EXPECT_EQ(types, c.types);
    }
}

TEST(CTLVCol, UnpackAppendsAndGetTLVFindsTheFirst) {
    CTLVCol collection;
    collection.push_back(CTLV(3, WORD(0x0102)));
    BYTE more[] = {0x00, 0x07, 0x00, 0x01, 0x01, 0x00, 0x07, 0x00, 0x01, 0x02};
    // Unpack appends after the record already there: 6 bytes for the pushed WORD record plus 10
    // parsed gives 16.
    EXPECT_EQ(collection.Unpack(more, 10), 16);
    // Two records share type 7; GetTLV returns the first, whose data byte is 0x01, and null for a
    // type not present.
    ASSERT_NE(collection.GetTLV(7), nullptr);
    EXPECT_EQ(collection.GetTLV(7)->GetData()[0], 0x01);
    EXPECT_EQ(collection.GetTLV(8), nullptr);
    EXPECT_EQ(collection.front().GetType(), 3);

    BYTE single[] = {0x00, 0x09, 0x00, 0x02, 0xAA, 0xBB};
    CTLVCol six;
    six.Unpack(single, 6);
    // Unpacking the same 6 bytes again appends a second record, so the size becomes 12; a null
    // pointer adds nothing and still returns the total.
    EXPECT_EQ(six.Unpack(single, 6), 12);
    EXPECT_EQ(six.Unpack(nullptr, 6), 12);
}

TEST(CTLVCol, SerializesInEitherHeaderOrder) {
    CTLVCol collection;
    BYTE three = 3;
    collection.push_back(CTLV(0x0102, 1, &three));
    EXPECT_EQ(Serialized(collection, 0), (std::vector<BYTE>{0x01, 0x02, 0x00, 0x01, 0x03}));
    // Little-endian output swaps only the type and length; the data bytes stay as stored.
    EXPECT_EQ(Serialized(collection, 1), (std::vector<BYTE>{0x02, 0x01, 0x01, 0x00, 0x03}));
    EXPECT_EQ(CTLVCol().GetDataLength(), 0);
    BYTE* empty = CTLVCol().GetBuffer(0);
    std::free(empty);
}

TEST(CTLVCol, RoundTripKeepsOrderDuplicatesAndCopiesDeeply) {
    CTLVCol original;
    original.push_back(CTLV(2, DWORD(0xDEADBEEF)));
    original.push_back(CTLV(1, BYTE(7)));
    original.push_back(CTLV(2, WORD(5)));
    std::vector<BYTE> bytes = Serialized(original, 0);

    CTLVCol parsed;
    // Serializing, parsing and serializing again gives the same bytes, so the duplicate type 2 and
    // the order 2, 1, 2 both survive.
    parsed.Unpack(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(Serialized(parsed, 0), bytes);

    CTLVCol copy(parsed);
    // Changing the parsed record's first byte leaves the copy's 0xDE, so copying the collection
    // copies each record's data.
    parsed.front().GetData()[0] = 0;
    EXPECT_EQ(copy.front().GetData()[0], 0xDE);
}
