// The SOCKS4 and SOCKS5 proxies' answers: any bytes are measured and
// judged without reading past them, only the answers the protocols define
// as success pass, and a SOCKS5 answer's length is exactly what its
// address type makes it. The request builders write exactly their fields.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/CSOCKS4ProxySocket.h"
#include "net/CSOCKS5ProxySocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2 * CSOCKS5ProxySocket::kLongestAnswer) return 0;
    std::vector<BYTE> input(data, data + size);  // exact-size copy: overreads are caught
    const BYTE* bytes = input.data();
    int length = static_cast<int>(input.size());

    bool socks4 = CSOCKS4ProxySocket::GrantsTunnel(bytes, length);
    if (socks4 != (size == 8 && bytes[0] == 0x00 && bytes[1] == 0x5A)) __builtin_trap();
    bool greeting = CSOCKS5ProxySocket::AcceptsGreeting(bytes, length);
    if (greeting != (size == 2 && bytes[0] == 0x05 && bytes[1] == 0x00)) __builtin_trap();
    bool socks5 = CSOCKS5ProxySocket::GrantsTunnel(bytes, length);
    if (socks5 != (size >= 2 && bytes[0] == 0x05 && bytes[1] == 0x00)) __builtin_trap();

    int answer = CSOCKS5ProxySocket::AnswerLength(bytes, length);
    bool knownType = size >= 4 && (bytes[3] == 1 || bytes[3] == 3 || bytes[3] == 4);
    if ((answer == -1) != (size >= 4 && !knownType)) __builtin_trap();
    if (answer > 0) {
        // The shortest: an empty domain name (7 bytes); the longest: 255 bytes of one.
        if (answer < 7 || answer > CSOCKS5ProxySocket::kLongestAnswer || answer > length) __builtin_trap();
        // Exactly that many bytes make a whole answer; one fewer does not.
        if (CSOCKS5ProxySocket::AnswerLength(bytes, answer) != answer) __builtin_trap();
        if (CSOCKS5ProxySocket::AnswerLength(bytes, answer - 1) != 0) __builtin_trap();
    }

    if (size >= 6) {
        DWORD address;
        std::memcpy(&address, bytes, 4);
        UINT port = static_cast<UINT>(bytes[4]) << 8 | bytes[5];
        BYTE request4[CSOCKS4ProxySocket::kRequestSize];
        CSOCKS4ProxySocket::BuildRequest(address, port, request4);
        const BYTE head4[] = {4, 1, bytes[4], bytes[5], bytes[0], bytes[1], bytes[2], bytes[3], 0};
        if (std::memcmp(request4, head4, sizeof head4) != 0) __builtin_trap();
        BYTE request5[CSOCKS5ProxySocket::kRequestSize];
        CSOCKS5ProxySocket::BuildRequest(address, port, request5);
        const BYTE head5[] = {5, 1, 0, 1, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]};
        if (std::memcmp(request5, head5, sizeof head5) != 0) __builtin_trap();
    }
    return 0;
}
