// The X-status menu, picture chooser and text editor driven by keys and
// soft keys: what the server is told, and what other clients read back.
#include <filesystem>
#include <string>

#include "controls/CGIFImage.h"
#include "core/CLocalizationManager.h"
#include "imbridge/CDrawInfo.h"
#include "snacwire/CSettingsDialog.h"
#include "snacwire/CStatusPictureDialog.h"
#include "snacwire/XStatus.h"
#include "tests/engine/DialogScript.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/EnglishLanguage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/oscar/OscarXtraz.h"

namespace {

// Copies the CString's wide characters up to the terminator into a u16string for comparison.
std::u16string Text(const CString& s) { return std::u16string(static_cast<const WCHAR*>(s)); }
std::u16string S(int id) { return Text(CLocalizationManager::GetString(id)); }

std::string Utf8(const std::u16string& text) {
    // Three bytes per UTF-16 unit plus one covers the longest encoding, since a surrogate pair of
    // two units becomes four bytes.
    std::string out(text.size() * 3 + 1, '\0');
    int size = CString::EncodeUTF8(CString(text.c_str()), reinterpret_cast<unsigned char*>(out.data()), int(out.size()));
    // A zero or negative result from the encoder leaves an empty string.
    out.resize(size > 0 ? size_t(size) : 0);
    // Drops the terminator when the encoder's count includes it, so the result compares equal to
    // the parsed answer text.
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

void Keys(UINT key, int times) {
    for (int i = 0; i < times; ++i) DeviceKey(key);
}

}  // namespace

class StatusPicture : public EngineTest {
protected:
    // The X-status bytes of the client's last capability list, or none.
    int LastAnnouncedIndex(size_t& tlvLength) {
        auto infos = ClientSnacs(0x0002, 0x0004);
        if (infos.empty()) return -1;
        const oscar::Bytes& p = infos.back().snac->payload;
        if (p.size() < 4) return -1;
        tlvLength = size_t(p[2] << 8 | p[3]);
        if (tlvLength != 128) return 0;
        CapabilityBytes last;
        std::copy(p.end() - 16, p.end(), last.begin());
        return XStatusIndex(last);
    }
    std::optional<oscar::XtrazAnswer> Ask(uint16_t sequence, size_t nth) {
        // The server sends an X-status request from 333333 on channel 2; the client's 4/0x0B
        // answer is parsed once the nth one is recorded, or nullopt is returned if it never
        // arrives.
        EXPECT_TRUE(server.SendMessage(kUin, "333333", 2, oscar::XtrazRequestTlvs(sequence)));
        if (!WaitForSnacCount(0x0004, 0x000B, nth)) return std::nullopt;
        return oscar::ParseXtrazAnswer(ClientSnacs(0x0004, 0x000B)[nth - 1].snac->payload);
    }
    EnglishLanguage english;
};

TEST_F(StatusPicture, PickedPictureIsAnnouncedAndPictureZeroRemovesIt) {
    SignIn();
    ASSERT_TRUE(server.WaitUntilHandled());
    // WaitUntilHandled first, so the sign-on's own capability announcement is included in this
    // baseline.
    size_t before = ClientSnacs(0x0002, 0x0004).size();  // what the sign-on announced
    {
        DialogScript script({[](HWND) {
            // The chooser starts on picture 0 here, so five presses to the right land on picture
            // 5.
            Keys(VK_RIGHT, 5);
            DeviceKey(VK_F1);  // Select
        }});
        EXPECT_EQ(ChooseStatusPicture(*engine, nullptr), 1);
    }
    ASSERT_TRUE(WaitForSnacCount(0x0002, 0x0004, before + 1));
    size_t length = 0;
    EXPECT_EQ(LastAnnouncedIndex(length), 5);
    // 128 bytes with the picture; the 112 expected after picture 0 is one 16-byte capability
    // fewer.
    EXPECT_EQ(length, 128u);
    EXPECT_EQ(XStatusIndex(engine->GetCustomStatus().GetIdentifier()), 5);
    // The default titles expected in these tests are string 23500 plus the picture number: 23505,
    // 23504 and 23512.
    EXPECT_EQ(Text(engine->GetCustomStatus().GetId()), S(23505));  // the default title

    // The chooser opens on the current picture; the action key picks.
    {
        DialogScript script({[](HWND) {
            // The chooser opens on picture 5, so five presses to the left reach picture 0, which
            // clears the X-status.
            Keys(VK_LEFT, 5);
            DeviceKey(VK_RETURN);
        }});
        EXPECT_EQ(ChooseStatusPicture(*engine, nullptr), 1);
    }
    ASSERT_TRUE(WaitForSnacCount(0x0002, 0x0004, before + 2));
    EXPECT_EQ(LastAnnouncedIndex(length), 0);
    EXPECT_EQ(length, 112u);

    // Back changes nothing and sends nothing.
    {
        DialogScript script({[](HWND) {
            Keys(VK_RIGHT, 2);
            DeviceKey(VK_TBACK);
        }});
        // Back returns 2, the result for leaving without a choice.
        EXPECT_EQ(ChooseStatusPicture(*engine, nullptr), 2);
    }
    ASSERT_TRUE(server.WaitUntilHandled());
    EXPECT_EQ(ClientSnacs(0x0002, 0x0004).size(), before + 2);
    EXPECT_EQ(XStatusIndex(engine->GetCustomStatus().GetIdentifier()), 0);
}

TEST_F(StatusPicture, AMissingPictureDoesNotShiftTheOthers) {
    // A program folder whose picture 3 does not load.
    TempFolder home(TempFolder::Home::Set);
    // Copies the built pictures into a temporary home folder, named with two digits such as
    // "07.gif", except picture 3, which is written as text that cannot load.
    std::filesystem::path built = std::filesystem::path(ZAVO_TEST_PROGRAM_DIR) / "StatusPictures";
    std::filesystem::path copy = std::filesystem::path(home.Path()) / "StatusPictures";
    std::filesystem::create_directories(copy);
    for (int index = 0; index < kXStatusCount; ++index) {
        std::string name = (index < 10 ? "0" : "") + std::to_string(index) + ".gif";
        if (index == 3)
            home.WriteFile("StatusPictures/" + name, "not a picture");
        else
            std::filesystem::copy_file(built / name, copy / name);
    }
    MakeEngine();
    DialogScript script({[](HWND) {
        // The chooser skips picture 3, so the pictures shown are 0, 1, 2, 4, 5, 6 and five presses
        // right reach 6, not 5.
        Keys(VK_RIGHT, 5);  // the sixth picture shown: number 6
        DeviceKey(VK_F1);
    }});
    EXPECT_EQ(ChooseStatusPicture(*engine, nullptr), 1);
    EXPECT_EQ(XStatusIndex(engine->GetCustomStatus().GetIdentifier()), 6);
}

TEST_F(StatusPicture, TextEditorNeedsAPicture) {
    MakeEngine();
    DeviceQueueMessageBoxAnswer(IDOK);
    // With no picture chosen the editor only shows the error box and returns 2.
    EXPECT_EQ(EditStatusTexts(*engine, nullptr), 2);
    auto boxes = DeviceShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text == S(IDS_XSTATUS_NO_PICTURE_TEXT));
    EXPECT_TRUE(boxes[0].caption == S(IDS_XSTATUS_NO_PICTURE_CAPTION));
    // 0xF0 masks the icon bits of the message box type, so other flags do not affect the check.
    EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONERROR);
}

TEST_F(StatusPicture, EditedTextsReachTheAnswersAndStayWithThePicture) {
    SignIn();
    // Picture 12 is chosen first, since the editor needs a picture.
    engine->SetCustomStatus(1, engine->XStatusChoice(12));
    const std::u16string description = u"\u0417\u0430\u043d\u044f\u0442 & <\u0441\u043a\u043e\u0440\u043e>";
    std::u16string titleShown;
    {
        // Steps run in turn: read the title shown and retype it with markup characters, retype the
        // description with non-ASCII text, then save with F1.
        DialogScript script({
            [&](HWND d) {
                titleShown = ItemText(d, 1007);
                Retype(d, 1007, u"a<b&c");
            },
            [&](HWND d) { Retype(d, 1008, description.c_str()); },
            [](HWND) { DeviceKey(VK_F1); },
        });
        EXPECT_EQ(EditStatusTexts(*engine, nullptr), 1);
    }
    EXPECT_TRUE(titleShown == S(23512));
    auto answer = Ask(7, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->index, "12");
    // The answer carries the title exactly as typed, so the < and & come back unchanged after
    // parsing.
    EXPECT_EQ(answer->title, "a<b&c");
    // The description is compared as UTF-8, the encoding the answer is read back in.
    EXPECT_EQ(answer->description, Utf8(description));

    // Another picture, then 12 again: the texts the user gave it come back.
    engine->SetCustomStatus(1, engine->XStatusChoice(4));
    // Picture 4 has no texts of its own and shows its default title.
    EXPECT_TRUE(Text(engine->GetCustomStatus().GetId()) == S(23504));
    engine->SetCustomStatus(1, engine->XStatusChoice(12));
    EXPECT_EQ(Text(engine->GetCustomStatus().GetId()), u"a<b&c");

    // 40005 leaves them as they are.
    {
        DialogScript script({[](HWND d) {
            Retype(d, 1007, u"ignored");
        }, [](HWND) { DeviceKey(VK_F2); }});
        // F2 leaves the editor with result 2 and the retyped title is not kept.
        EXPECT_EQ(EditStatusTexts(*engine, nullptr), 2);
    }
    EXPECT_EQ(Text(engine->GetCustomStatus().GetId()), u"a<b&c");
}

TEST_F(StatusPicture, MenuLeadsToTheChooserAndTheEditor) {
    MakeEngine();
    // Six steps in order: menu, chooser, menu, editor title, editor save, menu exit; Done() must
    // count all of them, so a dialog that never opened fails the test.
    DialogScript script(
        {
            [](HWND) { DeviceKey(VK_F1); },  // list menu: choose the picture
            [](HWND) {
                Keys(VK_RIGHT, 3);
                DeviceKey(VK_F1);
            },
            [](HWND) {  // list menu again: edit the texts
                DeviceKey(VK_DOWN);
                DeviceKey(VK_F1);
            },
            [](HWND d) { Retype(d, 1007, u"Tea"); },
            [](HWND) { DeviceKey(VK_F1); },
            [](HWND) { DeviceKey(VK_TBACK); },  // out of the list menu
        },
        true);
    engine->ShowStatusPicture();
    EXPECT_EQ(script.Done(), 6u);
    EXPECT_EQ(XStatusIndex(engine->GetCustomStatus().GetIdentifier()), 3);
    EXPECT_EQ(Text(engine->GetCustomStatus().GetId()), u"Tea");
}

TEST_F(StatusPicture, SettingsMenuRunsTheAccountDialog) {
    MakeEngine();
    DialogScript script(
        {
            [](HWND) {
                DeviceKey(VK_DOWN);  // the account entry
                DeviceKey(VK_F1);
            },
            [](HWND d) { Retype(d, 1002, u"5551234"); },
            [](HWND) { DeviceKey(VK_F1); },
            [](HWND) { DeviceKey(VK_TBACK); },
        },
        true);
    // Steps: move to the account entry, retype the UIN field 1002, save with F1, leave the menu
    // with Back.
    engine->ShowSettings();
    EXPECT_EQ(script.Done(), 4u);
    EXPECT_EQ(Text(engine->CopySettings().uin), u"5551234");
    // The password was not edited, so saving the dialog keeps the engine's earlier password.
    EXPECT_EQ(Text(engine->CopySettings().password), u"secret");
}

namespace {

// A 120x20 contact row as the list paints it.
std::vector<COLORREF> PaintRow(CICQCLItem& item) {
    // Draws into a 120 × 20 bitmap in a memory DC and returns its pixels row by row, so pixel (x,
    // y) is at y * 120 + x.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    CDrawInfo info;
    info.hDC = dc;
    info.rcItem = RECT{0, 0, 120, 20};
    info.bSelected = 0;
    info.bDrawIcon = 1;
    info.fontName = CString(u"Tahoma");
    info.fontHeight = 12;
    item.Draw(info);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) pixels.push_back(GetPixel(dc, x, y));
    // The old object is selected back before the bitmap is deleted, so the bitmap is no longer in
    // the DC when it is freed.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

TEST_F(StatusPicture, ContactRowShowsTheContactsPicture) {
    MakeEngine();
    CICQCLItem plain(engine.get(), CString(u"222222"), 10, CTLVCol(), 1);
    plain.online = 1;
    // Copied from plain so the two rows differ only in the presence TLVs added next.
    CICQCLItem pictured = plain;
    // Presence capabilities: UTF-8 support, then picture 7.
    std::vector<BYTE> capabilities;
    for (const CapabilityBytes& c : {CCapabilityTable::Bytes(u"caUTF8support"), XStatusIdentifier(7)})
        capabilities.insert(capabilities.end(), c.begin(), c.end());
    // TLV 0x000D carries the capabilities: UTF-8 support first, then the identifier of picture 7,
    // which ContactXStatusIndex must find past the first entry.
    pictured.presenceTlvs.push_back(CTLV(0x000D, WORD(capabilities.size()), capabilities.data()));
    EXPECT_EQ(ContactXStatusIndex(pictured.presenceTlvs), 7);

    std::vector<COLORREF> without = PaintRow(plain), with = PaintRow(pictured);
    // The picture's 16 columns after the status icon: drawn as the file holds them.
    CGIFImage seven;
    ASSERT_EQ(seven.Load(CString(u"StatusPictures\\07.gif")), 1);
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 17; x < 33; ++x) differing += with[size_t(y * 120 + x)] != without[size_t(y * 120 + x)];
    EXPECT_GT(differing, 20);
    // The name moves right by the picture's place.
    auto firstInk = [](const std::vector<COLORREF>& pixels, int from) {
        for (int x = from; x < 120; ++x)
            for (int y = 0; y < 20; ++y)
                if (pixels[size_t(y * 120 + x)] != pixels[size_t(x)]) return x;
        return -1;
    };
    // The name starts 18 columns further right in the row with the picture.
    EXPECT_EQ(firstInk(with, 36) - firstInk(without, 20), 18);

    // Offline, the last presence says nothing about now.
    pictured.online = 0;
    plain.online = 0;
    // An offline contact is painted the same with or without the presence TLVs.
    EXPECT_EQ(PaintRow(pictured), PaintRow(plain));
}
