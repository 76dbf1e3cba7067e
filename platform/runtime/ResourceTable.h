// How a module carries its numbered resources: it exports a function named
// ZAVO_RESOURCES_FUNCTION that returns this table. The resource compiler
// (tools/resc.py, and tools/langc.py for the language libraries) writes it
// from a resource script; the platform's loaders read it. Every list is
// sorted by id.
#pragma once

#include "platform/runtime/Types.h"

struct ZavoStringResource {
    UINT id;
    LPCWSTR text;
};

// A control of a dialog template; position and size in dialog units.
struct ZavoDialogControl {
    LPCWSTR className;
    LPCWSTR text;
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x, y, width, height;
};
struct ZavoDialogResource {
    UINT id;
    LPCWSTR title;
    DWORD style;
    DWORD exStyle;
    short x, y, width, height;
    LPCWSTR fontFace;
    WORD fontPoints;
    const ZavoDialogControl* controls;
    UINT controlCount;
};

// Menus are flattened in the order of the script: a popup item is followed
// by its items; the last item of each level carries MF_END.
struct ZavoMenuItemResource {
    UINT id;
    LPCWSTR text;
    UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_END
};
struct ZavoMenuResource {
    UINT id;
    const ZavoMenuItemResource* items;
    UINT itemCount;
};

// A soft-key menu bar: up to two keys, each a command or the popup
// `popupIndex` of the menu resource with the bar's id.
struct ZavoMenuBarKey {
    UINT command;
    LPCWSTR text;
    int popupIndex;  // -1: the key sends its command
};
struct ZavoMenuBarResource {
    UINT id;
    UINT keyCount;
    ZavoMenuBarKey keys[2];
};

// Icons and bitmaps: the bytes of a PNG file.
constexpr UINT ZAVO_IMAGE_ICON = 1;
constexpr UINT ZAVO_IMAGE_BITMAP = 2;
struct ZavoImageResource {
    UINT id;
    UINT kind;
    const BYTE* png;
    UINT pngSize;
};

struct ZavoAcceleratorEntry {
    BYTE flags;  // FVIRTKEY, FSHIFT, FCONTROL
    WORD key;
    WORD command;
};
struct ZavoAcceleratorResource {
    UINT id;
    const ZavoAcceleratorEntry* entries;
    UINT entryCount;
};

struct ZavoResourceTable {
    UINT version;  // ZAVO_RESOURCE_TABLE_VERSION
    const ZavoStringResource* strings;
    UINT stringCount;
    const ZavoDialogResource* dialogs;
    UINT dialogCount;
    const ZavoMenuResource* menus;
    UINT menuCount;
    const ZavoMenuBarResource* menuBars;
    UINT menuBarCount;
    const ZavoImageResource* images;
    UINT imageCount;
    const ZavoAcceleratorResource* accelerators;
    UINT acceleratorCount;
};
#define ZAVO_RESOURCE_TABLE_VERSION 2u
#define ZAVO_RESOURCES_FUNCTION u"ZavoModuleResources"
typedef const ZavoResourceTable* (*ZavoResourcesFunction)();

// The module's table, or null (with ERROR_RESOURCE_NAME_NOT_FOUND) when it
// has none or one of another version.
const ZavoResourceTable* GetModuleResourceTable(HMODULE module);
