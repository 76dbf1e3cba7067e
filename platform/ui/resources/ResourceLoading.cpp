// Icons, bitmaps, menus, menu bars and accelerators from a module's
// resource table.
#include <algorithm>

#include "platform/ui/Resources.h"
#include "platform/ui/StandardControls.h"
#include "platform/ui/backends/Png.h"
#include "platform/ui/gdi/GdiObjects.h"

using namespace platform::ui;

namespace {

// Turns entries of a module's resource table into live objects: PNG images become icons or
// bitmaps, flattened menu lists become menu trees, and accelerator lists become registered tables.
// Every lookup goes through FindById, a binary search over an id-sorted array, and names must be
// integer resources. Accelerator tables share the GDI handle table with menus, and
// TranslateAcceleratorW turns key and character messages into WM_COMMAND for the first matching
// entry.
struct AcceleratorObject : GdiObject {
    std::vector<ZavoAcceleratorEntry> entries;
};

bool IdOf(LPCWSTR name, UINT& id) {
    // A string name fails here without a last error; ERROR_RESOURCE_NAME_NOT_FOUND is set only
    // when a numbered entry is absent.
    if (!IS_INTRESOURCE(name)) return false;  // only numbered resources exist
    id = UINT(reinterpret_cast<ULONG_PTR>(name));
    return true;
}

template <class Entry>
const Entry* FindById(const Entry* entries, UINT count, UINT id) {
    if (!entries) return nullptr;
    const Entry* end = entries + count;
    // Binary search, so each table must be sorted by ascending id. With ids 2, 5 and 9 and a key
    // of 6, lower_bound stops at 9, which does not match, so the result is null.
    const Entry* found = std::lower_bound(entries, end, id, [](const Entry& e, UINT key) { return e.id < key; });
    return found != end && found->id == id ? found : nullptr;
}

const ZavoImageResource* FindImage(HINSTANCE module, LPCWSTR name, UINT kind) {
    UINT id;
    const ZavoResourceTable* table = GetModuleResourceTable(module);
    if (!table || !IdOf(name, id)) return nullptr;
    const ZavoImageResource* image = FindById(table->images, table->imageCount, id);
    // An image of the wrong kind counts as missing, so an icon's number does not load as a bitmap.
    if (!image || image->kind != kind) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return image;
}

bool Decode(const ZavoImageResource* image, std::vector<uint32_t>& pixels, int& width, int& height) {
    // A missing image fails without reaching the decoder.
    return image && DecodePng(image->png, image->pngSize, pixels, width, height);
}

// Builds one level of a flattened menu; `at` moves past what it used.
void BuildLevel(HMENU menu, const ZavoMenuItemResource* items, UINT count, UINT& at) {
    // Items come depth-first: a popup's children follow it at once and the last item of each level
    // carries MF_END. For File (popup), Open, Exit (end), Help (end), File's level reads Open and
    // Exit and leaves at at 3, then Help ends the top level.
    while (at < count) {
        const ZavoMenuItemResource& item = items[at++];
        if (item.flags & MF_POPUP) {
            // The popup is filled before it is appended, and it must already exist for
            // AppendMenuW's check on popup handles to pass.
            HMENU popup = CreatePopupMenu();
            BuildLevel(popup, items, count, at);
            // Only the gray and check states carry over; MF_END is not stored in the menu.
            AppendMenuW(menu, MF_POPUP | (item.flags & (MF_GRAYED | MF_CHECKED)), reinterpret_cast<UINT_PTR>(popup),
                        item.text);
        } else {
            AppendMenuW(menu, item.flags & (MF_SEPARATOR | MF_GRAYED | MF_CHECKED), item.id, item.text);
        }
        if (item.flags & MF_END) return;
    }
}

}  // namespace

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // Icons keep their decoded size and alpha.
    if (!Decode(FindImage(module, name, ZAVO_IMAGE_ICON), pixels, width, height)) return nullptr;
    return CreateIconFromPixels(width, height, reinterpret_cast<const DWORD*>(pixels.data()));
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!Decode(FindImage(module, name, ZAVO_IMAGE_BITMAP), pixels, width, height)) return nullptr;
    // A bitmap has no transparency: transparent pixels show as white, the
    // colour the device's bitmaps use as their key.
    for (uint32_t& pixel : pixels)
        if ((pixel >> 24) < 128) pixel = 0xFFFFFFu;
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

// The last argument is ignored, and types other than bitmaps and icons give null.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT) {
    if (type == IMAGE_BITMAP) {
        HBITMAP bitmap = LoadBitmapW(module, name);
        // A requested size of 0 by 0 returns the bitmap as decoded.
        if (!bitmap || (width == 0 && height == 0)) return bitmap;
        // Scaling stretches through two memory DCs; each DC gets its old object back before it is
        // deleted, and the unscaled bitmap is freed so only the scaled copy is returned.
        HBITMAP scaled = CreateCompatibleBitmap(nullptr, width, height);
        HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, scaled);
        BITMAP info;
        GetObjectW(bitmap, sizeof info, &info);
        StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(bitmap);
        return scaled;
    }
    if (type == IMAGE_ICON) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (!Decode(FindImage(module, name, ZAVO_IMAGE_ICON), pixels, w, h)) return nullptr;
        // A zero or negative size keeps the decoded size.
        if (width <= 0 || height <= 0) return CreateIconFromPixels(w, h, reinterpret_cast<const DWORD*>(pixels.data()));
        std::vector<DWORD> scaled(size_t(width) * height);
        // Nearest-neighbour sampling: shrinking 32 by 32 to 16 by 16 takes source pixel (2x, 2y)
        // for each target pixel (x, y).
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) scaled[size_t(y) * width + x] = pixels[size_t(y * h / height) * w + x * w / width];
        return CreateIconFromPixels(width, height, scaled.data());
    }
    return nullptr;
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
    UINT id;
    const ZavoResourceTable* table = GetModuleResourceTable(module);
    if (!table || !IdOf(name, id)) return nullptr;
    const ZavoMenuResource* resource = FindById(table->menus, table->menuCount, id);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The menu tree returned belongs to the caller, who frees it with DestroyMenu.
    HMENU menu = CreateMenu();
    UINT at = 0;
    BuildLevel(menu, resource->items, resource->itemCount, at);
    return menu;
}

// Raw records are handed back for the shell to read; no object is created.
const ZavoMenuBarResource* FindMenuBarResource(HINSTANCE module, UINT id) {
    const ZavoResourceTable* table = GetModuleResourceTable(module);
    return table ? FindById(table->menuBars, table->menuBarCount, id) : nullptr;
}

const ZavoDialogResource* FindDialogResource(HINSTANCE module, UINT id) {
    const ZavoResourceTable* table = GetModuleResourceTable(module);
    return table ? FindById(table->dialogs, table->dialogCount, id) : nullptr;
}

HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
    UINT id;
    const ZavoResourceTable* table = GetModuleResourceTable(module);
    if (!table || !IdOf(name, id)) return nullptr;
    const ZavoAcceleratorResource* resource = FindById(table->accelerators, table->acceleratorCount, id);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto object = std::make_shared<AcceleratorObject>();
    // Entries are copied into a registered object, so the handle does not depend on the resource
    // table once loaded.
    object->entries.assign(resource->entries, resource->entries + resource->entryCount);
    return static_cast<HACCEL>(RegisterGdiObject(object));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    if (!LookupGdi<AcceleratorObject>(table)) return FALSE;
    return UnregisterGdiObject(table) ? TRUE : FALSE;
}

int TranslateAcceleratorW(HWND window, HACCEL table, LPMSG message) {
    auto object = LookupGdi<AcceleratorObject>(table);
    if (!object || !message || !window) return 0;
    // Only WM_KEYDOWN and WM_CHAR are considered, and the first matching entry in table order
    // wins.
    bool key = message->message == WM_KEYDOWN, character = message->message == WM_CHAR;
    if (!key && !character) return 0;
    for (const ZavoAcceleratorEntry& entry : object->entries) {
        bool virtualKey = entry.flags & FVIRTKEY;
        // A key entry matches only with exactly its Shift and Ctrl state.
        if (virtualKey && key) {
            // Alt is not compared; character entries ignore modifiers entirely.
            bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
            if (shift != bool(entry.flags & FSHIFT) || control != bool(entry.flags & FCONTROL)) continue;
        }
        if ((virtualKey && key && message->wParam == entry.key) || (!virtualKey && character && message->wParam == entry.key)) {
            // The command is sent synchronously with 1 in the high word of wParam, marking it as
            // from an accelerator, and the message counts as handled.
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(entry.command, 1), 0);
            return 1;
        }
    }
    return 0;
}
