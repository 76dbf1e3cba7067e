// The HTTP proxy's answer: any bytes are measured and judged without
// reading past them; the answer ends with the first blank line within its
// size limit; for plain ASCII answers the status code agrees with a
// byte-wise reading of the number between the first two blanks. The
// request builder takes the same bytes as a host name.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/CHTTPProxySocket.h"

namespace {

// The status code read straight from the bytes (the ANSI conversion keeps
// ASCII as it is; a zero byte ends the text).
int Reference(const std::string& answer) {
    std::string text = answer.substr(0, answer.find('\0'));
    size_t first = text.find(' ');
    if (first == std::string::npos) return -1;
    size_t second = text.find(' ', first + 1);
    if (second == std::string::npos) return -1;
    std::string number = text.substr(first + 1, second - first - 1);
    size_t at = 0;
    while (at < number.size() && std::strchr("\t\n\v\f\r", number[at]) && number[at]) ++at;
    bool negative = at < number.size() && number[at] == '-';
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) ++at;
    long long value = 0;
    for (; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at)
        if (value <= INT_MAX) value = value * 10 + (number[at] - '0');
    if (negative) value = -value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2 * CHTTPProxySocket::kAnswerSize) return 0;
    std::vector<char> input(data, data + size);  // exact-size copy: overreads are caught
    int length = CHTTPProxySocket::AnswerLength(input.data(), static_cast<int>(input.size()));
    const size_t most = CHTTPProxySocket::kAnswerSize;
    size_t end = std::string(input.begin(), input.end()).substr(0, std::min(size, most)).find("\r\n\r\n");
    int expected = end != std::string::npos ? static_cast<int>(end + 4) : size >= most ? -1 : 0;
    if (length != expected) __builtin_trap();

    if (size > CHTTPProxySocket::kAnswerSize) return 0;  // the most one answer can be
    int status = CHTTPProxySocket::StatusCode(input.data(), static_cast<int>(input.size()));

    bool ascii = true;
    for (char byte : input) ascii &= static_cast<unsigned char>(byte) < 0x80;
    if (ascii && status != Reference(std::string(input.begin(), input.end()))) __builtin_trap();

    std::string host(input.begin(), input.end());
    host = host.substr(0, host.find('\0'));
    char request[CHTTPProxySocket::kRequestSize];
    int requestLength = CHTTPProxySocket::FormatRequest(host.c_str(), request);
    if (host.size() <= 180) {
        std::string wanted = "CONNECT " + host +
                             ":443 HTTP/1.0\r\nConnection: Keep-Alive\r\nUser-agent: Mozilla/4.0\r\n\r\n";
        if (requestLength != static_cast<int>(wanted.size()) || wanted != request) __builtin_trap();
    } else if (requestLength != -1) {
        __builtin_trap();
    }
    return 0;
}
