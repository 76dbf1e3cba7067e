// The clipboard: one set of data blocks by format, opened by one thread at
// a time. Unicode text is also written to the desktop's clipboard and read
// back from it when the backend has one, so copying and pasting works
// between the device screen and other programs.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/runtime/LocalMemory.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/StandardControls.h"
#include "platform/ui/backends/Backend.h"

using namespace platform::ui;

namespace {

struct Clipboard {
    std::mutex lock;
    DWORD openBy = 0;  // thread id
    HWND openFor = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HANDLE> data;
    std::u16string lastWritten;  // the text last handed to the desktop
};

Clipboard& Board() {
    static Clipboard* board = new Clipboard;  // lives until the process ends
    return *board;
}

bool OpenedHere(Clipboard& board) { return board.openBy == GetCurrentThreadId(); }

void Release(Clipboard& board, UINT format) {
    auto found = board.data.find(format);
    if (found == board.data.end()) return;
    LocalFree(found->second);
    board.data.erase(found);
}

// The text of a CF_UNICODETEXT block, up to its terminator or its end.
std::u16string TextOf(HANDLE block) {
    size_t units = LocalSize(block) / sizeof(char16_t);
    auto* text = static_cast<const char16_t*>(LocalLock(block));
    if (!text) return {};
    size_t length = 0;
    while (length < units && text[length]) ++length;
    return std::u16string(text, length);
}

HANDLE BlockOf(const std::u16string& text) {
    HANDLE block = LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t));
    if (block) std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return block;
}

// Text copied on the desktop since we last wrote replaces ours.
void TakeDesktopText(Clipboard& board) {
    std::u16string desktop;
    if (!CurrentBackend().ReadHostClipboard(desktop) || desktop == board.lastWritten) return;
    board.lastWritten = desktop;
    Release(board, CF_UNICODETEXT);
    if (HANDLE block = BlockOf(desktop)) board.data[CF_UNICODETEXT] = block;
    board.owner = nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    if (board.openBy && !OpenedHere(board)) return FALSE;
    board.openBy = GetCurrentThreadId();
    board.openFor = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!OpenedHere(board)) return FALSE;
    board.openBy = 0;
    board.openFor = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!OpenedHere(board)) return FALSE;
    for (auto& [format, block] : board.data) LocalFree(block);
    board.data.clear();
    board.owner = board.openFor;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    // Rendering on request is not offered: data must be given.
    if (!OpenedHere(board) || !data || !LocalSize(data)) return nullptr;
    Release(board, format);
    board.data[format] = data;
    if (format == CF_UNICODETEXT) {
        board.lastWritten = TextOf(data);
        CurrentBackend().WriteHostClipboard(board.lastWritten);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    if (!OpenedHere(board)) return nullptr;
    if (format == CF_UNICODETEXT) TakeDesktopText(board);
    auto found = board.data.find(format);
    return found == board.data.end() ? nullptr : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    if (format == CF_UNICODETEXT) TakeDesktopText(board);
    return board.data.count(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
    Clipboard& board = Board();
    std::lock_guard<std::mutex> guard(board.lock);
    return board.owner;
}
