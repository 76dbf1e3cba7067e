// Extended status: the 33 pictures a user can show beside the status
// (index 0 = none), the capability identifiers that announce them, and the
// text of the Xtraz answer that other clients ask for.
#pragma once

#include <string>

#include "core/CString.h"
#include "snacwire/Capabilities.h"

class CTLV;
class CTLVCol;

constexpr int kXStatusCount = 33;
// Longest title and longest description the user may set, in characters.
constexpr int kXStatusTextMax = 255;
// Longest answer text, in UTF-8 bytes: the titles are cut to it, the
// markup never is.
constexpr size_t kXtrazAnswerMax = 4096;

// "StatusPictures\NN.gif" for index 0..32, relative to the program folder.
CString XStatusPictureFile(int index);
// The identifier of picture `index` (16 zero bytes for 0 or out of range).
const CapabilityBytes& XStatusIdentifier(int index);
// The picture an identifier announces: 1..32, or 0 when it is none of them.
int XStatusIndex(const CapabilityBytes& identifier);
// The title a picture has until the user edits it. Looked up at each call,
// since the language library is loaded after the engine.
CString XStatusDefaultTitle(int index);
// The X-status picture a contact announces: the first capability of its
// presence TLV 0x000D that is one of the pictures; 0 for none.
int ContactXStatusIndex(const CTLVCol& presenceTlvs);
// The X-status record of picture `index` with its default title.
CCapability XStatusRecord(int index);

// The answer to an Xtraz request: the fixed markup with the own number,
// the index, the title and the description, as UTF-8. Title and
// description are escaped for the inner document and again for the outer
// one, as peers unescape them twice, and cut (never inside a character)
// so that the whole text stays within kXtrazAnswerMax.
std::string XtrazAnswerText(const CString& uin, int index, const CString& title, const CString& description);

// Whether a channel-2 rendezvous block (TLV 0x0005 of an incoming message)
// is an Xtraz request; its message sequence goes to `sequence`.
bool ReadXtrazRequest(const CTLV& rendezvous, WORD& sequence);

// The 24 bytes that mark a plug-in message as an Xtraz notification.
extern const BYTE kXtrazPluginHeader[24];
