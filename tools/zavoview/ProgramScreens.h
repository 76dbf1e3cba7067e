// The program's reference screens, drawn headless by the real program: the
// application state signed in to a loopback OSCAR server whose other
// accounts are real engine sessions (online, away, one with an extended
// status picture), a chat with smilies, and the font preference page with
// its preview. zavoview writes them to PNG files; the program's tests
// compare them with the pictures kept under tests/app/golden/.
//
// Everything that could differ between runs is fixed: the contacts' names
// and statuses, the messages, the fonts (the program folder's and the
// platform's own), and no text shows a clock.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32.h"

namespace zavo::screens {

enum class Screen { ContactList, Chat, Fonts };

struct Picture {
    std::vector<DWORD> pixels;  // 0xFFRRGGBB, row by row
    int width = 0;
    int height = 0;
};

// Every screen with its file name (without ".png").
struct Named {
    Screen screen;
    const char* name;
};
const std::vector<Named>& AllScreens();

// Draws `screen` on the headless device. `programFolder` is the built
// program folder (its Li, Smilies, StatusPictures, Sounds and fonts are
// used); the run itself happens in a temporary folder that goes at the end,
// with ZAVO_HOME pointing there meanwhile. False with `error` set when the
// screen could not be reached.
bool Render(Screen screen, const std::string& programFolder, Picture& picture, std::string& error);

}  // namespace zavo::screens
