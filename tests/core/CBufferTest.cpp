/*
 * Checks CBuffer, a fixed-capacity byte buffer with separate read and write positions, and its
 * static big- and little-endian pack and unpack helpers. Tests write by copying to the write
 * position and advancing it, read by advancing the read position, and call ShiftReadedData to move
 * unread bytes back to the start so the freed room can be written again. Copies are checked for
 * storage of their own, and each pack helper is checked to write exactly its size.
 */
#include "core/CBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Copies count bytes at the write position and advances it; when the free room, capacity minus
// stored size, is smaller than count, the assertion records a fatal failure and returns before
// anything is copied.
void Write(CBuffer& buffer, const char* bytes, DWORD count) {
    ASSERT_LE(count, buffer.getDataMaxSize() - buffer.getDataSize());
    std::memcpy(buffer.getDataPosWrite(), bytes, count);
    buffer.incDataPosWrite(count);
}

}  // namespace

TEST(CBuffer, ZeroCapacityHasNoStorage) {
    CBuffer empty(0);
    EXPECT_EQ(empty.getDataStart(), nullptr);
    EXPECT_EQ(empty.getDataMaxSize(), 0u);
    EXPECT_EQ(empty.getDataSize(), 0u);
    // Shifting a buffer with no storage must be harmless and must leave the read position null.
    empty.ShiftReadedData();
    EXPECT_EQ(empty.getDataPosRead(), nullptr);
    CBuffer none;
    EXPECT_EQ(none.getDataStart(), nullptr);
}

TEST(CBuffer, ShiftMovesUnreadBytesToTheStart) {
    CBuffer buffer(16);
    Write(buffer, "0123456789", 10);
    buffer.incDataPosRead(4);
    // After 4 of 10 bytes are read, the shift moves the 6 unread bytes to offset 0, so the size
    // stays 6 while 10 of the 16 bytes are free again.
    buffer.ShiftReadedData();
    EXPECT_EQ(buffer.getDataPosRead(), buffer.getDataStart());
    EXPECT_EQ(buffer.getDataSize(), 6u);
    EXPECT_EQ(std::memcmp(buffer.getDataStart(), "456789", 6), 0);

    // Room freed by the shift is writable again.
    Write(buffer, "ABCDEFGHIJ", 10);
    // The 6 kept bytes plus 10 new ones fill the 16-byte capacity exactly.
    EXPECT_EQ(buffer.getDataSize(), 16u);
    EXPECT_EQ(std::memcmp(buffer.getDataStart(), "456789ABCDEFGHIJ", 16), 0);
}

TEST(CBuffer, ShiftAfterReadingEverythingResetsBothPositions) {
    CBuffer buffer(8);
    Write(buffer, "abcd", 4);
    buffer.incDataPosRead(4);
    buffer.ShiftReadedData();
    EXPECT_EQ(buffer.getDataPosRead(), buffer.getDataStart());
    EXPECT_EQ(buffer.getDataPosWrite(), buffer.getDataStart());
    EXPECT_EQ(buffer.getDataSize(), 0u);
}

TEST(CBuffer, CopyHasItsOwnStorageAtTheSameOffsets) {
    auto* original = new CBuffer(8);
    Write(*original, "abcdef", 6);
    original->incDataPosRead(2);
    // The original is deleted before the checks, so a copy still pointing at its storage would
    // read freed memory; assigning into a 3-byte buffer also checks that assignment takes the
    // source's 8-byte capacity.
    CBuffer copy(*original);
    CBuffer assigned(3);
    assigned = *original;
    delete original;
    for (CBuffer* b : {&copy, &assigned}) {
        EXPECT_EQ(b->getDataMaxSize(), 8u);
        EXPECT_EQ(b->getDataSize(), 6u);
        // Offsets are compared, not pointers, because each copy has its own start: read offset 2
        // of 6 stored bytes leaves cdef unread.
        EXPECT_EQ(b->getDataPosRead() - b->getDataStart(), 2);
        EXPECT_EQ(std::memcmp(b->getDataPosRead(), "cdef", 4), 0);
    }
}

TEST(CBuffer, PacksBothByteOrders) {
    struct Case {
        void (*pack)(void*, DWORD);
        DWORD value;
        int size;
        unsigned char bytes[4];
    } cases[] = {
        {[](void* p, DWORD v) { CBuffer::Pack8(p, BYTE(v)); }, 0xAB, 1, {0xAB}},
        {[](void* p, DWORD v) { CBuffer::Pack16(p, WORD(v)); }, 0x1234, 2, {0x12, 0x34}},
        {[](void* p, DWORD v) { CBuffer::Pack16LE(p, WORD(v)); }, 0x1234, 2, {0x34, 0x12}},
        {[](void* p, DWORD v) { CBuffer::Pack32(p, v); }, 0x01020304, 4, {1, 2, 3, 4}},
        {[](void* p, DWORD v) { CBuffer::Pack32LE(p, v); }, 0x01020304, 4, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        // The 0xEE guard bytes on either side show that each helper writes exactly size bytes at
        // the given pointer and nothing around them.
        unsigned char out[6];
        std::memset(out, 0xEE, sizeof out);
        c.pack(out + 1, c.value);
        EXPECT_EQ(out[0], 0xEE);
        EXPECT_EQ(std::memcmp(out + 1, c.bytes, c.size), 0) << std::hex << c.value;
        EXPECT_EQ(out[1 + c.size], 0xEE);
    }
}

TEST(CBuffer, UnpacksUnsignedBigEndian) {
    const unsigned char ff_fe[] = {0xFF, 0xFE};
    const unsigned char high[] = {0x80, 0x00, 0x00, 0x01};
    EXPECT_EQ(CBuffer::Unpack8(ff_fe), 0xFF);
    // Read big-endian, 0xFF then 0xFE gives 0xFFFE, which is 65534; 0x80000001 gives 2147483649,
    // so the top bit stays unsigned.
    EXPECT_EQ(CBuffer::Unpack16(ff_fe), 65534);
    EXPECT_EQ(CBuffer::Unpack32(high), 2147483649u);

    // UnpackBuffer returns a new block holding the bytes, not the input pointer, and the test
    // releases it with std::free.
    void* copy = CBuffer::UnpackBuffer(high, 4);
    EXPECT_EQ(std::memcmp(copy, high, 4), 0);
    EXPECT_NE(copy, static_cast<const void*>(high));
    std::free(copy);
}
