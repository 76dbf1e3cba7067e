// The extended-status exchange as another client speaks it: the request a
// peer sends to ask for someone's X-status texts, and the reading of the
// answer, unescaped twice as peers do. Independent of the engine's code.
#pragma once

#include <optional>
#include <string>

#include "tests/support/oscar/OscarWire.h"

namespace oscar {

enum class XtrazRequestShape { Valid, WrongHeader, PlainText, Truncated };

// The message TLVs (TLV 0x0005) of an Xtraz request with this sequence, for
// TestServer::SendMessage on channel 2.
Bytes XtrazRequestTlvs(uint16_t sequence, XtrazRequestShape shape = XtrazRequestShape::Valid);

struct XtrazAnswer {
    uint32_t cookieHigh = 0, cookieLow = 0;
    std::string requester;
    uint16_t firstSequence = 0, secondSequence = 0;
    std::string text;  // the UTF-8 answer as sent
    std::string uin, index, title, description;  // unescaped twice
};

// Reads a client's 0x0004/0x000B answer; nothing when it is not a
// well-formed Xtraz answer.
std::optional<XtrazAnswer> ParseXtrazAnswer(const Bytes& payload);

// The 0x0004/0x000B payload another client's Xtraz answer reaches the asker
// with: `cookie` (8 bytes), `from` as the answering client, and `text` as
// the answer's UTF-8 text, whatever it holds.
Bytes XtrazAnswerPayload(const Bytes& cookie, const std::string& from, uint16_t sequence, const std::string& text);
// The same answer as some clients send it instead: the message TLVs of a
// channel-2 message (for TestServer::SendMessage with the same cookie).
Bytes XtrazAnswerTlvs(const Bytes& cookie, uint16_t sequence, const std::string& text);
// An answer's text as peers write it, escaped once for the inner document
// and once more for the outer one.
std::string XtrazAnswerDocument(const std::string& index, const std::string& title, const std::string& description);
// Escapes the five XML characters once.
std::string Escape(const std::string& text);

// Replaces the five XML entities once.
std::string Unescape(const std::string& text);

}  // namespace oscar
