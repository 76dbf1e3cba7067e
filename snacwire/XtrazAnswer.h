// Asking another client for its X-status texts: the request's text as
// peers send it, the plug-in data that carries a request or an answer, and
// the reading of an answer's text, unescaped twice as peers escape it.
#pragma once

#include <string>
#include <string_view>

#include "core/CString.h"

// Longest plug-in text read, in bytes: an answer holds two texts of a few
// hundred characters, escaped twice; anything longer is not read at all.
constexpr size_t kXtrazTextReadMax = 8192;

// The request for the X-status texts, from the user with number `ownUin`.
std::string XtrazRequestText(const CString& ownUin);

// Reads the extension data of an Xtraz plug-in message (the two sized
// blocks, the message header with an empty message, the plug-in header and
// name, and the sized text): the message sequence of the first block and
// the text. False when the bytes are not one, or the text is longer than
// kXtrazTextReadMax or its two sizes disagree.
bool ReadXtrazPluginText(const BYTE* data, size_t size, WORD& sequence, std::string& text);

// Whether a plug-in text is an answer (rather than a request).
bool IsXtrazAnswerText(std::string_view text);

struct XtrazAnswerTexts {
    int index = 0;  // the picture (0..32; 0 when missing or out of range)
    CString title;
    CString description;
};

// Reads an answer's text: the document inside <RES>, unescaped once, then
// its <title> and <desc>, unescaped again. False when it is not a
// well-formed answer.
bool ReadXtrazAnswerText(std::string_view text, XtrazAnswerTexts& answer);

// Replaces XML character references once: the five named ones and decimal
// or hexadecimal numbers (as UTF-8). Anything else stays as it is.
std::string XmlUnescape(std::string_view text);
