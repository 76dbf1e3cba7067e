// Extended status: the picture table, and the answers other clients get
// when they ask for the X-status texts.
#include <filesystem>
#include <string>

#include "core/CLocalizationManager.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/oscar/OscarXtraz.h"
#include "snacwire/XStatus.h"

using oscar::Bytes;
using oscar::Writer;
using oscar::XtrazRequestShape;

namespace {

// Turns the expected UTF-16 text into the UTF-8 bytes an answer carries; each UTF-16 unit takes at
// most three bytes, so 255 'Ж' (two bytes each) fill 510 of the 766 reserved.
std::string Utf8(const std::u16string& text) {
    CString wide(text.c_str());
    std::string out(static_cast<size_t>(text.size() * 3 + 1), '\0');
    int size = CString::EncodeUTF8(wide, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
    // A zero or negative size from the encoder leaves an empty string.
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    // If the encoder counted a terminating zero, it is dropped so the result compares equal to the
    // answer's text.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// A server list: group "General" with 222222, and privacy records.
Bytes ListWith(std::initializer_list<std::pair<std::string, uint16_t>> records) {
    Writer list;
    // The count covers the group and 222222's record as well as each privacy record passed in.
    list.U8(0).U16(uint16_t(2 + records.size()));
    list.U16(7).Text("General").U16(1).U16(0).U16(1).U16(0);
    list.U16(6).Text("222222").U16(1).U16(10).U16(0).U16(0);
    // Privacy records take item ids 20, 21, … so they never clash with 222222's id 10.
    uint16_t item = 20;
    // Each record is name length, name, group id (0 here, outside any group), item id, type and an
    // empty TLV block.
    for (const auto& [id, type] : records) list.U16(uint16_t(id.size())).Text(id).U16(0).U16(item++).U16(type).U16(0);
    return list.U32(0).Get();
}

constexpr uint16_t kVisibleRecord = 0x0002;
constexpr uint16_t kIgnoreRecord = 0x000E;

class XStatusAnswers : public EngineTest {
protected:
    // Index 0 clears the custom status (first argument 0) and sends the empty identifier; any
    // other index turns it on with that picture's identifier and both texts.
    void Choose(int index, const std::u16string& title, const std::u16string& description) {
        engine->SetCustomStatus(index ? 1 : 0, CCapability(XStatusIdentifier(index), CString(title.c_str()),
                                                           CString(description.c_str())));
    }
    // Asks as `from` and returns the `nth` answer the client has sent.
    std::optional<oscar::XtrazAnswer> Ask(const std::string& from, uint16_t sequence, size_t nth) {
        // Sends one channel-2 request from `from`, then waits until the client has sent `nth`
        // family 4 subtype 0x000B frames in all since sign-on, so callers pass a running total,
        // not a per-call count; a time-out or an unreadable answer gives nullopt.
        EXPECT_TRUE(server.SendMessage(kUin, from, 2, oscar::XtrazRequestTlvs(sequence)));
        if (!WaitForSnacCount(0x0004, 0x000B, nth)) return std::nullopt;
        auto answers = ClientSnacs(0x0004, 0x000B);
        // `nth` counts from 1, so the answer wanted sits at `nth - 1`.
        return oscar::ParseXtrazAnswer(answers[nth - 1].snac->payload);
    }
};

}  // namespace

TEST(XStatusTable, PicturesIdentifiersAndTitles) {
    EXPECT_EQ(std::u16string(XStatusPictureFile(0)), u"StatusPictures\\00.gif");
    EXPECT_EQ(std::u16string(XStatusPictureFile(7)), u"StatusPictures\\07.gif");
    EXPECT_EQ(std::u16string(XStatusPictureFile(32)), u"StatusPictures\\32.gif");
    // Pictures run 0 to 32; 33 is past the table and gives an empty path.
    EXPECT_EQ(XStatusPictureFile(33).GetLength(), 0);
    EXPECT_EQ(XStatusIdentifier(0), CapabilityBytes{});
    EXPECT_EQ(XStatusIdentifier(5), CCapabilityTable::Bytes(u"capXS5pic"));
    for (int index = 0; index < kXStatusCount; ++index) EXPECT_EQ(XStatusIndex(XStatusIdentifier(index)), index);
    // A capability that is no picture reads as index 0, the same as no X-status.
    EXPECT_EQ(XStatusIndex(CCapabilityTable::Bytes(u"caUTF8support")), 0);
    EXPECT_EQ(XStatusDefaultTitle(0).GetLength(), 0);
    // Without a language loaded the default title is a placeholder.
    EXPECT_EQ(std::u16string(XStatusDefaultTitle(25)), u"?");
    // The language is loaded after the engine library: titles follow it.
    TempFolder home(TempFolder::Home::Set);
    // The built English library is copied into a temporary home, the place the localization
    // manager loads it from.
    std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "Li" / "English";
    std::filesystem::create_directories(std::filesystem::path(home.Path()) / "Li" / "English");
    std::filesystem::copy_file(built / "libEnglish.so", std::filesystem::path(home.Path()) / "Li" / "English" / "libEnglish.so");
    CLocalizationManager::Init(CString(u"English"));
    EXPECT_EQ(std::u16string(XStatusDefaultTitle(5)), std::u16string(CLocalizationManager::GetString(23505)));
    EXPECT_GT(XStatusDefaultTitle(5).GetLength(), 0);
    // Released so later tests start with no language loaded.
    CLocalizationManager::Release();
}

TEST_F(XStatusAnswers, AnswerCarriesThePictureAndTheTextsAsTyped) {
    SignIn();
    const std::u16string cyrillic(255, u'Ж');
    struct Case {
        const char* name;
        int index;
        std::u16string title, description;
    } cases[] = {
        {"picture 12", 12, u"Busy", u"writing a report"},
        {"no X-status", 0, u"", u""},
        {"markup characters", 3, u"a<b&c", u"\"quoted\" 'single' > &lt;/title&gt;"},
        {"longest Cyrillic texts", 24, cyrillic, cyrillic},
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.index, c.title, c.description);
        // Each request gets its own sequence (0x4000, 0x4001, …), so an answer's sequences show
        // which request it answers.
        uint16_t sequence = uint16_t(0x4000 + asked);
        auto answer = Ask("222222", sequence, ++asked);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->requester, "222222");
        EXPECT_EQ(answer->cookieHigh, 0x01020304u);
        EXPECT_EQ(answer->cookieLow, 0x05060708u);
        EXPECT_EQ(answer->firstSequence, sequence);
        EXPECT_EQ(answer->secondSequence, sequence);
        EXPECT_EQ(answer->uin, kUin);
        // The index goes out as decimal text, "0" when no X-status is set.
        EXPECT_EQ(answer->index, std::to_string(c.index));
        // Texts come back byte for byte as typed, markup characters included, once the answer is
        // read and unescaped.
        EXPECT_EQ(answer->title, Utf8(c.title));
        EXPECT_EQ(answer->description, Utf8(c.description));
    }
}

TEST_F(XStatusAnswers, TextsFullOfMarkupAreCutToFitButTheAnswerStaysWhole) {
    SignIn();
    // Escaped, every '&' and '"' grows several-fold, so both texts at full length cannot fit in
    // one answer of at most kXtrazAnswerMax.
    const std::u16string ampersands(255, u'&'), quotes(255, u'"');
    Choose(9, ampersands, quotes);
    auto answer = Ask("222222", 7, 1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_LE(answer->text.size(), kXtrazAnswerMax);
    EXPECT_EQ(answer->index, "9");
    // Whole characters only, each text a beginning of what the user typed.
    EXPECT_GT(answer->title.size(), 100u);
    EXPECT_GT(answer->description.size(), 100u);
    // Every byte is the typed character, so no escape sequence was cut in half at the end.
    EXPECT_EQ(answer->title, std::string(answer->title.size(), '&'));
    EXPECT_EQ(answer->description, std::string(answer->description.size(), '"'));
}

TEST_F(XStatusAnswers, OnlyWellFormedRequestsAreAnswered) {
    SignIn();
    Choose(5, u"Beer", u"");
    // Three malformed requests go out before the valid one.
    for (XtrazRequestShape shape :
         {XtrazRequestShape::WrongHeader, XtrazRequestShape::PlainText, XtrazRequestShape::Truncated})
        ASSERT_TRUE(server.SendMessage(kUin, "222222", 2, oscar::XtrazRequestTlvs(1, shape)));
    // Another client's answer sent on channel 2 looks like a request but for
    // its text: answering it would start an endless exchange.
    const Bytes cookie = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(server.SendMessage(kUin, "222222", 2,
                                   oscar::XtrazAnswerTlvs(cookie, 1, oscar::XtrazAnswerDocument("5", "Beer", "")),
                                   cookie));
    // The client handles its frames in order: once the valid request's
    // answer is there, the others have been passed over.
    auto answer = Ask("222222", 2, 1);
    ASSERT_TRUE(answer.has_value());
    // Sequence 2 shows the single answer belongs to the valid request.
    EXPECT_EQ(answer->firstSequence, 2);
    // Exactly one answer: none of the four earlier messages drew one.
    EXPECT_EQ(ClientSnacs(0x0004, 0x000B).size(), 1u);
}

TEST_F(XStatusAnswers, NeitherIgnoredSendersNorThoseWhoMayNotSeeUsGetAnAnswer) {
    // 333333 is ignored, 444444 is on the visible list, and 222222 is only a plain contact.
    server.SetServerList(kUin, {ListWith({{"333333", kIgnoreRecord}, {"444444", kVisibleRecord}})});
    SignIn();
    Choose(5, u"Beer", u"");
    // The ignored sender asks first; frames are handled in order, so the lone answer counted below
    // proves it was passed over.
    ASSERT_TRUE(server.SendMessage(kUin, "333333", 2, oscar::XtrazRequestTlvs(1)));
    auto answer = Ask("222222", 2, 1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->requester, "222222");
    EXPECT_EQ(ClientSnacs(0x0004, 0x000B).size(), 1u);

    // Invisible: only the visible list learns anything.
    engine->Login(0x0001);
    // The second 1/0x001E frame is the one for this status change; the first came with the
    // sign-on.
    ASSERT_TRUE(WaitForSnacCount(0x0001, 0x001E, 2));
    // While invisible, 222222 is not on the visible list, so this request must get no answer.
    ASSERT_TRUE(server.SendMessage(kUin, "222222", 2, oscar::XtrazRequestTlvs(3)));
    // The second answer overall, and it has to be 444444's.
    answer = Ask("444444", 4, 2);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->requester, "444444");
    EXPECT_EQ(ClientSnacs(0x0004, 0x000B).size(), 2u);
}

TEST_F(XStatusAnswers, APictureChosenDuringTheSignOnIsAnnouncedOnceOnline) {
    // The rate request comes in the middle of the sign-on: the user picks a
    // picture right then.
    oscar::Responder rates = server.GetResponder(0x0001, 0x0006);
    ASSERT_TRUE(rates);
    MakeEngine();
    // The picture is chosen while the rate request is being answered, in the middle of the
    // sign-on.
    server.SetResponder(0x0001, 0x0006, [&](oscar::Connection& c, const oscar::Snac& s) {
        Choose(5, u"Beer", u"");
        rates(c, s);
    });
    engine->Login(0);
    ASSERT_TRUE(events.WaitForLogin(0));
    // The online notice announces it, after the client said it is ready.
    ASSERT_TRUE(server.WaitForFrame([](const oscar::RecordedFrame& f) {
        if (!f.snac || f.snac->family != 0x0002 || f.snac->subtype != 0x0004) return false;
        auto tlvs = oscar::ParseTlvs(f.snac->payload);
        const oscar::Tlv* caps = oscar::FindTlv(tlvs, 0x0005);
        return caps && caps->value.size() == 128;
    }));
    bool ready = false;
    // Frames are scanned in recorded order: `ready` turns true at 1/0x0002, and every 128-byte
    // announcement must come after it.
    for (const oscar::RecordedFrame& f : server.Frames()) {
        if (!f.snac) continue;
        if (f.snac->family == 0x0001 && f.snac->subtype == 0x0002) ready = true;
        if (f.snac->family != 0x0002 || f.snac->subtype != 0x0004) continue;
        auto tlvs = oscar::ParseTlvs(f.snac->payload);
        const oscar::Tlv* caps = oscar::FindTlv(tlvs, 0x0005);
        if (caps && caps->value.size() == 128) {
            EXPECT_TRUE(ready) << "announced before the sign-on was through";
        }
    }
}
