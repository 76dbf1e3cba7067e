// Another client's answer to our X-status question: the automatic-response
// frame, the plug-in data inside it, and the answer's text unescaped twice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "snacwire/Family04Messaging.h"
#include "snacwire/XtrazAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10005) return 0;
    // The bytes as a whole frame.
    CSRV_CLIENT_AUTO_RESPONSE response;
    if (response.Parse(data, static_cast<int>(size)) && response.data.size() > size) __builtin_trap();
    // As the plug-in data of an answer, and what it carries as an answer.
    WORD sequence = 0;
    std::string text;
    if (ReadXtrazPluginText(data, size, sequence, text)) {
        if (text.size() > kXtrazTextReadMax) __builtin_trap();
        XtrazAnswerTexts answer;
        ReadXtrazAnswerText(text, answer);
    }
    // As an answer's text: each unescaping only ever shortens it.
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    XtrazAnswerTexts answer;
    if (ReadXtrazAnswerText(raw, answer)) {
        if (answer.index < 0 || answer.index > 32) __builtin_trap();
        if (static_cast<size_t>(answer.title.GetLength() + answer.description.GetLength()) > size) __builtin_trap();
    }
    if (XmlUnescape(raw).size() > size) __builtin_trap();
    return 0;
}
