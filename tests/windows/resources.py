#!/usr/bin/env python3
"""Checks an exe's resources as Windows reads them from the PE file: the
version (fixed part and strings) from the project's version, the manifest
with per-monitor DPI awareness and common controls 6, and for the window
the icon MAINICON.

    resources.py EXE NAME VERSION     (NAME: zoruka-sum or zoruka)
Prints each fault and exits 1 when there is one.
"""
import struct
import sys

RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 14, 16, 24


def resources(data):
    """{type: {name or id: bytes}} of the first language of each."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe : pe + 4] == b"PE\0\0", "not a PE file"
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B, "not a 64-bit PE file"
    rsrc_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    if rsrc_rva == 0:
        return {}
    table = optional + optional_size
    spans = [struct.unpack_from("<IIII", data, table + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for size, address, raw_size, raw in spans:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", data, at)[0]
                name = data[at + 2 : at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    out = {}
    for kind, types in entries(0):
        for name, languages in entries(types & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            out.setdefault(kind, {})[name] = data[offset(rva) : offset(rva) + size]
    return out


def version_blocks(data, at=0):
    """(key, value, children) of one block of a VS_VERSIONINFO."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end, pos = at + length, at + 6
    key_end = pos
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[pos : pos + size]
    pos = (pos + size + 3) & ~3
    children = []
    while pos < end:
        child = version_blocks(data, pos)
        children.append(child)
        pos = (pos + struct.unpack_from("<H", data, pos)[0] + 3) & ~3
    return key, value, children


RT_MENU = 4
RT_ACCELERATOR = 9
# The window's menu bar, item by item (None for the separator), and which
# items its shortcut keys run: (flags, virtual key) -> item text.
WINDOW_MENU = ["ﾌｧｲﾙ(&F)", "開く\tCtrl+O", "閉じる(&C)", "編集(&E)", "計算\tF5", None,
               "張り付け\tCtrl+V", "合計値をコピー\tCtrl+C"]
FVIRTKEY, FCONTROL = 0x01, 0x08
WINDOW_KEYS = {(FVIRTKEY | FCONTROL, ord("O")): "開く\tCtrl+O", (FVIRTKEY, 0x74): "計算\tF5",
               (FVIRTKEY | FCONTROL, ord("V")): "張り付け\tCtrl+V",
               (FVIRTKEY | FCONTROL, ord("C")): "合計値をコピー\tCtrl+C"}


def window_menu_faults(found):
    """The menu (a standard MENU template) and the accelerator table."""
    menus = found.get(RT_MENU, {})
    keys = found.get(RT_ACCELERATOR, {})
    if len(menus) != 1 or len(keys) != 1:
        return [f"menus {list(menus)} and accelerator tables {list(keys)}, expected one of each"]
    data = next(iter(menus.values()))
    at = 4  # version and header size
    items, ids = [], {}
    while at < len(data):
        flags, = struct.unpack_from("<H", data, at)
        at += 2
        item_id = None
        if not flags & 0x10:  # MF_POPUP items carry no id
            item_id, = struct.unpack_from("<H", data, at)
            at += 2
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        text = data[at:end].decode("utf-16-le")
        at = end + 2
        separator = text == "" and item_id == 0
        items.append(None if separator else text)
        if item_id:
            ids[item_id] = text
    faults = []
    if items != WINDOW_MENU:
        faults.append(f"the menu holds {items}, expected {WINDOW_MENU}")
    table = next(iter(keys.values()))
    bound = {}
    for at in range(0, len(table), 8):
        flags, key, item_id, _ = struct.unpack_from("<HHHH", table, at)
        bound[(flags & 0x7F, key)] = ids.get(item_id)
    if bound != WINDOW_KEYS:
        faults.append(f"the shortcut keys run {bound}, expected {WINDOW_KEYS}")
    return faults


def main():
    exe, name, version = sys.argv[1:]
    faults = []
    found = resources(open(exe, "rb").read())

    info = found.get(RT_VERSION, {}).get(1)
    if info is None:
        faults.append("no version resource")
    else:
        key, fixed, children = version_blocks(info)
        major, minor, patch = (int(v) for v in version.split("."))
        signature, _, ms, ls = struct.unpack_from("<IIII", fixed)
        if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
            faults.append("the version resource is not a VS_VERSIONINFO")
        elif (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF) != (major, minor, patch, 0):
            faults.append(f"file version {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}, expected {version}.0")
        strings = {}
        for child_key, _, tables in children:
            if child_key == "StringFileInfo":
                for _, _, entries in tables:
                    for string_key, value, _ in entries:
                        strings[string_key] = value.decode("utf-16-le").rstrip("\0")
        expected = {"ProductName": "ゾルカ", "FileVersion": version, "ProductVersion": version,
                    "OriginalFilename": f"{name}.exe", "InternalName": name}
        for string_key, want in expected.items():
            if strings.get(string_key) != want:
                faults.append(f"version string {string_key}: {strings.get(string_key)!r}, expected {want!r}")
        if "MIT" not in strings.get("LegalCopyright", ""):
            faults.append(f"LegalCopyright: {strings.get('LegalCopyright')!r}")

    manifest = found.get(RT_MANIFEST, {}).get(1, b"").decode("utf-8", "replace")
    for piece in ("<dpiAwareness", "PerMonitorV2", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                  f'version="{version}.0"'):
        if piece not in manifest:
            faults.append(f"the manifest (resource 1) lacks {piece}")

    icons = found.get(RT_GROUP_ICON, {})
    if name == "zoruka" and "MAINICON" not in icons:
        faults.append(f"no icon MAINICON (icons: {list(icons)})")

    if name == "zoruka":
        faults += window_menu_faults(found)

    for fault in faults:
        print(f"{exe}: {fault}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
