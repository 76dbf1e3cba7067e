/*
 * Checks that the engine and program modules carry the resources the program draws, and that the
 * sound and font files sit in the program folder. Each icon is drawn into a 16x16 memory bitmap
 * over a fixed background, and the pixels it changed are counted, so an icon that exists but draws
 * nothing still fails. The data files are read whole and their first bytes compared with the WAVE
 * and TrueType signatures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/Win32.h"

namespace {

// How many of an icon's 16x16 pixels differ from the row background.
int PaintedPixels(HINSTANCE module, int id) {
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(id));
    // -1 marks an icon that could not be loaded, and it fails every positive threshold the callers
    // use.
    if (!icon) return -1;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    // The fill colour is also the comparison value below: a pixel counts as painted only when the
    // icon changed it away from this exact colour.
    HBRUSH row = CreateSolidBrush(RGB(0xE0, 0xE0, 0xFF));
    FillRect(dc, &all, row);
    DeleteObject(row);
    DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
    int painted = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) painted += GetPixel(dc, x, y) != RGB(0xE0, 0xE0, 0xFF);
    // The first bitmap is selected back before the new one is deleted, because GDI does not delete
    // an object that is still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyIcon(icon);
    return painted;
}

std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string, which the size assertions below then reject.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Every icon a contact row or the status button asks the engine for exists
// and shows something, so no row is ever blank.
TEST(Resources, TheEngineCarriesEveryIconItDraws) {
    HINSTANCE engine = GetModuleHandleW(u"Snacwire.dll");
    ASSERT_NE(engine, nullptr);
    // Each id in the range must change more than 20 of the 256 pixels, so a nearly empty icon
    // fails as well.
    for (int id = 109; id <= 132; ++id) EXPECT_GT(PaintedPixels(engine, id), 20) << "icon " << id;
}

TEST(Resources, TheProgramCarriesItsTitleIconsAndArrows) {
    HINSTANCE program = GetModuleHandleW(u"ZavoApp.dll");
    ASSERT_NE(program, nullptr);
    WCHAR text[32];
    ASSERT_GT(LoadStringW(program, 1, text, 32), 0);
    EXPECT_EQ(std::u16string(text), u"Zavo");
    ASSERT_GT(LoadStringW(program, 2, text, 32), 0);
    EXPECT_EQ(std::u16string(text), u"Zavo");
    // The program's own icons need only more than 10 painted pixels each.
    for (int id : {130, 132, 133, 137}) EXPECT_GT(PaintedPixels(program, id), 10) << "icon " << id;
    HBITMAP arrows = LoadBitmapW(program, MAKEINTRESOURCEW(129));
    ASSERT_NE(arrows, nullptr);
    BITMAP size;
    ASSERT_EQ(GetObjectW(arrows, sizeof size, &size), int(sizeof size));
    EXPECT_EQ(size.bmWidth, 20);
    DeleteObject(arrows);
}

TEST(Resources, TheSoundAndTheFontShipBesideTheProgram) {
    std::string sound = ReadBinary(std::string(ZAVO_TEST_PROGRAM_DIR) + "/Sounds/sndMsg.wav");
    // 44 bytes is the smallest canonical PCM WAVE header, so the file must hold at least one byte
    // past it.
    ASSERT_GT(sound.size(), 44u);
    EXPECT_EQ(sound.substr(0, 4), "RIFF");
    // Bytes 4 to 7 hold the RIFF chunk size and are skipped; the form type and the first chunk id
    // start at offset 8.
    EXPECT_EQ(sound.substr(8, 8), "WAVEfmt ");
    EXPECT_LT(sound.size(), 64u * 1024);  // a short chime
    std::string font = ReadBinary(std::string(ZAVO_TEST_PROGRAM_DIR) + "/fonts/ZEZevi.ttf");
    ASSERT_GT(font.size(), 12u);
    EXPECT_EQ(font.substr(0, 4), std::string("\x00\x01\x00\x00", 4));  // a TrueType font
}
