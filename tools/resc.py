#!/usr/bin/env python3
"""Compiles a resource script (.zrc) into the C++ source of the module
resource table that platform/runtime/ResourceTable.h describes.

A script is a list of statements, one a line, `#` starting a comment;
texts are double-quoted with the escapes of tools/langc.py; numbers are
decimal, hexadecimal (0x...) or names of the platform's constants joined
with `|` (WS_VISIBLE|WS_TABSTOP):

    string ID "text"
    icon ID "file.png"           # paths relative to the script
    bitmap ID "file.png"
    menu ID                      # items, separators and nested popups
      item ID "text" [grayed] [checked]
      separator
      popup "text"
        ...
      end
    end
    menubar ID                   # at most two soft keys
      key COMMAND "text" [popup N]   # N: the Nth popup of menu ID
    end
    accelerators ID
      key VIRTUALKEY COMMAND [shift] [control]   # VK_ names or numbers
      char "c" COMMAND
    end
    dialog ID X Y WIDTH HEIGHT "title" [font POINTS "face"] [style S] [exstyle S]
      control ID CLASS "text" X Y WIDTH HEIGHT [style S] [exstyle S]
    end

Anything the script gets wrong stops the build with its file and line.
"""

import argparse
import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from langc import cpp_literal, unescape  # noqa: E402

CONSTANTS = {
    "WS_OVERLAPPED": 0, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_VISIBLE": 0x10000000,
    "WS_DISABLED": 0x08000000, "WS_CLIPSIBLINGS": 0x04000000, "WS_CLIPCHILDREN": 0x02000000,
    "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000, "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000,
    "WS_HSCROLL": 0x00100000, "WS_SYSMENU": 0x00080000, "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000,
    "WS_EX_TOPMOST": 0x8, "WS_EX_CLIENTEDGE": 0x200, "DS_SETFONT": 0x40, "DS_MODALFRAME": 0x80, "DS_CENTER": 0x800,
    # Controls' own styles, for the templates of the controls to come.
    "SS_LEFT": 0, "SS_CENTER": 1, "SS_RIGHT": 2, "SS_ICON": 3, "SS_NOTIFY": 0x100, "SS_NOPREFIX": 0x80,
    "SS_CENTERIMAGE": 0x200, "SS_LEFTNOWORDWRAP": 0xC,
    "BS_3STATE": 5, "BS_AUTO3STATE": 6, "BS_LEFTTEXT": 0x20, "BS_PUSHLIKE": 0x1000, "BS_NOTIFY": 0x4000,
    "ES_CENTER": 1, "ES_RIGHT": 2, "ES_NOHIDESEL": 0x100, "ES_WANTRETURN": 0x1000,
    "BS_PUSHBUTTON": 0, "BS_DEFPUSHBUTTON": 1, "BS_CHECKBOX": 2, "BS_AUTOCHECKBOX": 3, "BS_RADIOBUTTON": 4,
    "BS_AUTORADIOBUTTON": 9, "BS_GROUPBOX": 7, "BS_MULTILINE": 0x2000,
    "ES_LEFT": 0, "ES_MULTILINE": 4, "ES_PASSWORD": 0x20, "ES_AUTOVSCROLL": 0x40, "ES_AUTOHSCROLL": 0x80,
    "ES_READONLY": 0x800, "ES_NUMBER": 0x2000,
    "CBS_DROPDOWN": 2, "CBS_DROPDOWNLIST": 3, "CBS_SORT": 0x100,
    "LVS_REPORT": 1, "LVS_SINGLESEL": 4, "LVS_SHOWSELALWAYS": 8, "LVS_OWNERDRAWFIXED": 0x400,
    "LVS_NOCOLUMNHEADER": 0x4000,
    "LVS_NOSCROLL": 0x2000, "CBS_OWNERDRAWFIXED": 0x10, "CBS_HASSTRINGS": 0x200,
    "LBS_NOTIFY": 1, "LBS_SORT": 2, "LBS_OWNERDRAWFIXED": 0x10, "LBS_HASSTRINGS": 0x40, "LBS_NOINTEGRALHEIGHT": 0x100,
    "UDS_WRAP": 1, "UDS_SETBUDDYINT": 2, "UDS_ALIGNRIGHT": 4, "UDS_ALIGNLEFT": 8, "UDS_AUTOBUDDY": 0x10,
    "UDS_ARROWKEYS": 0x20, "UDS_HORZ": 0x40, "UDS_NOTHOUSANDS": 0x80,
    "TCS_BOTTOM": 2, "TCS_FIXEDWIDTH": 0x400, "TCS_FOCUSNEVER": 0x8000,
    "DTS_SHORTDATEFORMAT": 0, "DTS_SHOWNONE": 2, "DTS_UPDOWN": 1,
    "CCS_TOP": 1, "CCS_BOTTOM": 3, "CCS_NORESIZE": 4, "CCS_NOPARENTALIGN": 8, "CCS_NODIVIDER": 0x40, "CCS_VERT": 0x80,
    "TBSTYLE_FLAT": 0x800, "TBSTYLE_LIST": 0x1000,
    "VK_BACK": 0x08, "VK_TAB": 0x09, "VK_RETURN": 0x0D, "VK_ESCAPE": 0x1B, "VK_SPACE": 0x20, "VK_LEFT": 0x25,
    "VK_UP": 0x26, "VK_RIGHT": 0x27, "VK_DOWN": 0x28, "VK_F1": 0x70, "VK_F2": 0x71, "VK_F5": 0x74,
    "VK_SHIFT": 0x10, "VK_CONTROL": 0x11,
}
MF_GRAYED, MF_CHECKED, MF_POPUP, MF_END, MF_SEPARATOR = 0x1, 0x8, 0x10, 0x80, 0x800
FVIRTKEY, FSHIFT, FCONTROL = 0x01, 0x04, 0x08


class ScriptError(Exception):
    pass


def number(token):
    value = 0
    for part in token.split("|"):
        part = part.strip()
        if part in CONSTANTS:
            value |= CONSTANTS[part]
        else:
            try:
                value |= int(part, 0)
            except ValueError:
                raise ScriptError(f"{part!r} is neither a number nor a known constant")
    return value


def text(token):
    return unescape(token, "text")


class Parser:
    def __init__(self, path):
        self.path = path
        self.folder = os.path.dirname(os.path.abspath(path))
        with open(path, encoding="utf-8") as source:
            self.lines = [(n, shlex.split(line, comments=True, posix=True)) for n, line in enumerate(source, 1)]
        self.lines = [(n, words) for n, words in self.lines if words]
        self.at = 0
        self.tables = {"string": {}, "image": {}, "menu": {}, "menubar": {}, "accelerators": {}, "dialog": {}}

    def next(self):
        if self.at >= len(self.lines):
            raise ScriptError("unexpected end of the script (a block lacks its `end`)")
        self.line, words = self.lines[self.at]
        self.at += 1
        return words

    def add(self, table, key, value):
        if key in self.tables[table]:
            raise ScriptError(f"{table} {key} is defined twice")
        self.tables[table][key] = value

    def options(self, words, allowed):
        found = {}
        i = 0
        while i < len(words):
            name = words[i]
            if name not in allowed:
                raise ScriptError(f"unknown option {name!r}")
            count = allowed[name]
            found[name] = words[i + 1:i + 1 + count]
            if len(found[name]) != count:
                raise ScriptError(f"{name} needs {count} values")
            i += 1 + count
        return found

    def parse(self):
        while self.at < len(self.lines):
            words = self.next()
            try:
                kind = words[0]
                if kind == "string":
                    self.add("string", number(words[1]), text(words[2]))
                elif kind in ("icon", "bitmap"):
                    path = os.path.join(self.folder, words[2])
                    with open(path, "rb") as png:
                        data = png.read()
                    if data[:8] != b"\x89PNG\r\n\x1a\n":
                        raise ScriptError(f"{words[2]} is not a PNG file")
                    self.add("image", number(words[1]), (1 if kind == "icon" else 2, data))
                elif kind == "menu":
                    items = []
                    self.menu_level(items)
                    self.add("menu", number(words[1]), items)
                elif kind == "menubar":
                    self.add("menubar", number(words[1]), self.menubar())
                elif kind == "accelerators":
                    self.add("accelerators", number(words[1]), self.accelerators())
                elif kind == "dialog":
                    self.add("dialog", number(words[1]), self.dialog(words))
                else:
                    raise ScriptError(f"unknown statement {kind!r}")
            except (IndexError, ScriptError, OSError) as error:
                message = str(error) if not isinstance(error, IndexError) else "too few values"
                sys.exit(f"{self.path}:{self.line}: error: {message}")
        return self.tables

    def menu_level(self, items):
        last = None
        while True:
            words = self.next()
            if words[0] == "end":
                break
            last = len(items)
            if words[0] == "item":
                flags = self.options(words[3:], {"grayed": 0, "checked": 0})
                items.append([number(words[1]), text(words[2]),
                              (MF_GRAYED if "grayed" in flags else 0) | (MF_CHECKED if "checked" in flags else 0)])
            elif words[0] == "separator":
                items.append([0, None, MF_SEPARATOR])
            elif words[0] == "popup":
                items.append([0, text(words[1]), MF_POPUP])
                self.menu_level(items)
            else:
                raise ScriptError(f"unknown menu entry {words[0]!r}")
        if last is None:
            raise ScriptError("a menu or popup needs at least one item")
        # The last item of the level ends it; a popup's own items follow it.
        items[last][2] |= MF_END

    def menubar(self):
        keys = []
        while True:
            words = self.next()
            if words[0] == "end":
                break
            if words[0] != "key":
                raise ScriptError("a menu bar holds `key` lines only")
            popup = self.options(words[3:], {"popup": 1})
            keys.append((number(words[1]), text(words[2]), number(popup["popup"][0]) if "popup" in popup else -1))
        if not 1 <= len(keys) <= 2:
            raise ScriptError("a menu bar has one or two keys")
        return keys

    def accelerators(self):
        entries = []
        while True:
            words = self.next()
            if words[0] == "end":
                break
            if words[0] == "key":
                flags = FVIRTKEY
                for modifier in words[3:]:
                    if modifier not in ("shift", "control"):
                        raise ScriptError(f"unknown key modifier {modifier!r}")
                    flags |= FSHIFT if modifier == "shift" else FCONTROL
                entries.append((flags, number(words[1]), number(words[2])))
            elif words[0] == "char":
                character = text(words[1])
                if len(character) != 1:
                    raise ScriptError("`char` takes one character")
                entries.append((0, ord(character), number(words[2])))
            else:
                raise ScriptError(f"unknown accelerator entry {words[0]!r}")
        return entries

    def dialog(self, words):
        x, y, width, height = (number(w) for w in words[2:6])
        options = self.options(words[7:], {"font": 2, "style": 1, "exstyle": 1})
        font = options.get("font", ["8", "MS Shell Dlg"])
        dialog = {"rect": (x, y, width, height), "title": text(words[6]), "points": number(font[0]),
                  "face": text(font[1]), "style": number(options.get("style", ["0"])[0]),
                  "exstyle": number(options.get("exstyle", ["0"])[0]), "controls": []}
        while True:
            words = self.next()
            if words[0] == "end":
                break
            if words[0] != "control":
                raise ScriptError("a dialog holds `control` lines only")
            extra = self.options(words[8:], {"style": 1, "exstyle": 1})
            dialog["controls"].append({
                "id": number(words[1]), "class": words[2], "text": text(words[3]),
                "rect": tuple(number(w) for w in words[4:8]),
                "style": number(extra.get("style", ["0"])[0]), "exstyle": number(extra.get("exstyle", ["0"])[0])})
        return dialog


def literal(value):
    return "nullptr" if value is None else cpp_literal(value)


def emit(tables, source_name):
    out = [f"// Generated by tools/resc.py from {source_name}; do not edit.",
           '#include "platform/runtime/ResourceTable.h"', "", "namespace {"]

    def array(name, kind, rows):
        if not rows:
            return "nullptr", 0
        out.append(f"const {kind} {name}[] = {{")
        out.extend(f"    {row}," for row in rows)
        out.append("};")
        return name, len(rows)

    strings = array("kStrings", "ZavoStringResource",
                    [f"{{{i}, {literal(t)}}}" for i, t in sorted(tables["string"].items())])
    image_rows = []
    for i, (kind, data) in sorted(tables["image"].items()):
        out.append(f"const BYTE kImage{i}[] = {{{', '.join(str(b) for b in data)}}};")
        image_rows.append(f"{{{i}, {kind}, kImage{i}, {len(data)}}}")
    images = array("kImages", "ZavoImageResource", image_rows)
    menu_rows = []
    for i, items in sorted(tables["menu"].items()):
        array(f"kMenu{i}", "ZavoMenuItemResource", [f"{{{n}, {literal(t)}, {f:#x}}}" for n, t, f in items])
        menu_rows.append(f"{{{i}, kMenu{i}, {len(items)}}}")
    menus = array("kMenus", "ZavoMenuResource", menu_rows)
    bar_rows = []
    for i, keys in sorted(tables["menubar"].items()):
        cells = [f"{{{c}, {literal(t)}, {p}}}" for c, t, p in keys] + ["{0, nullptr, -1}"] * (2 - len(keys))
        bar_rows.append(f"{{{i}, {len(keys)}, {{{', '.join(cells)}}}}}")
    bars = array("kMenuBars", "ZavoMenuBarResource", bar_rows)
    accel_rows = []
    for i, entries in sorted(tables["accelerators"].items()):
        array(f"kAccelerators{i}", "ZavoAcceleratorEntry", [f"{{{f}, {k}, {c}}}" for f, k, c in entries])
        accel_rows.append(f"{{{i}, kAccelerators{i}, {len(entries)}}}")
    accelerators = array("kAcceleratorTables", "ZavoAcceleratorResource", accel_rows)
    dialog_rows = []
    for i, d in sorted(tables["dialog"].items()):
        controls = array(f"kControls{i}", "ZavoDialogControl", [
            f"{{{literal(c['class'])}, {literal(c['text'])}, {c['id']}, {c['style']:#x}u, {c['exstyle']:#x}u, "
            f"{', '.join(str(v) for v in c['rect'])}}}" for c in d["controls"]])
        x, y, w, h = d["rect"]
        dialog_rows.append(f"{{{i}, {literal(d['title'])}, {d['style']:#x}u, {d['exstyle']:#x}u, {x}, {y}, {w}, {h}, "
                           f"{literal(d['face'])}, {d['points']}, {controls[0]}, {controls[1]}}}")
    dialogs = array("kDialogs", "ZavoDialogResource", dialog_rows)
    out += [
        "const ZavoResourceTable kTable = {",
        "    ZAVO_RESOURCE_TABLE_VERSION,",
        f"    {strings[0]}, {strings[1]}, {dialogs[0]}, {dialogs[1]}, {menus[0]}, {menus[1]},",
        f"    {bars[0]}, {bars[1]}, {images[0]}, {images[1]}, {accelerators[0]}, {accelerators[1]}}};",
        "}  // namespace",
        "",
        'extern "C" __attribute__((visibility("default"))) const ZavoResourceTable* ZavoModuleResources() {',
        "    return &kTable;",
        "}",
        "",
    ]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    tables = Parser(args.script).parse()
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(emit(tables, os.path.basename(args.script)))


if __name__ == "__main__":
    main()
