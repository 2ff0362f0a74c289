"""A small reader for 64-bit PE images: sections, imported functions and resources, including the
version block's nested structure. Enough to check what a build put into vaylo.exe."""
import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


class PeError(Exception):
    pass


def _u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def _u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def _u64(data, offset):
    return struct.unpack_from("<Q", data, offset)[0]


def _c_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("ascii")


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = _u32(data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe + 4
        self.machine = _u16(data, coff)
        section_count = _u16(data, coff + 2)
        optional_size = _u16(data, coff + 16)
        optional = coff + 20
        if _u16(data, optional) != 0x20B:
            raise PeError("not a PE32+ image")
        self.subsystem = _u16(data, optional + 68)
        directory_count = _u32(data, optional + 108)
        self.directories = [
            struct.unpack_from("<II", data, optional + 112 + 8 * i) for i in range(directory_count)
        ]
        self.sections = []
        table = optional + optional_size
        for i in range(section_count):
            entry = table + 40 * i
            name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
            virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
                "<IIII", data, entry + 8)
            self.sections.append((name, virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset(self, rva):
        for _, address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise PeError(f"RVA {rva:#x} is in no section")

    def imports(self):
        """{dll name (lower case): [imported function names]}"""
        rva, size = self.directories[1]
        result = {}
        if rva == 0 or size == 0:
            return result
        descriptor = self.offset(rva)
        while True:
            lookup, _, _, name_rva, first_thunk = struct.unpack_from("<IIIII", self.data, descriptor)
            if name_rva == 0:
                break
            dll = _c_string(self.data, self.offset(name_rva)).lower()
            thunk = self.offset(lookup or first_thunk)
            names = []
            while True:
                value = _u64(self.data, thunk)
                if value == 0:
                    break
                if value & (1 << 63):
                    names.append(f"#{value & 0xFFFF}")
                else:
                    names.append(_c_string(self.data, self.offset(value & 0x7FFFFFFF) + 2))
                thunk += 8
            result[dll] = names
            descriptor += 20
        return result

    def resources(self):
        """{(type, name, language): bytes}; numeric ids stay ints, named entries are strings."""
        rva, _ = self.directories[2]
        if rva == 0:
            return {}
        base = self.offset(rva)
        result = {}

        def entries(directory):
            named = _u16(self.data, directory + 12)
            numbered = _u16(self.data, directory + 14)
            for i in range(named + numbered):
                entry = directory + 16 + 8 * i
                name, target = struct.unpack_from("<II", self.data, entry)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = _u16(self.data, at)
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        for type_id, type_target in entries(base):
            for name, name_target in entries(base + (type_target & 0x7FFFFFFF)):
                for language, leaf in entries(base + (name_target & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    result[(type_id, name, language)] = self.data[start:start + data_size]
        return result

    def resource(self, type_id, name):
        """The one resource of the given type and name (any language)."""
        found = [v for (t, n, _), v in self.resources().items() if t == type_id and n == name]
        if len(found) != 1:
            raise PeError(f"expected one resource {type_id}/{name}, found {len(found)}")
        return found[0]


class VersionNode:
    """One node of a VS_VERSIONINFO tree: key, value (bytes, or text for text nodes), children."""

    def __init__(self, key, value, children):
        self.key = key
        self.value = value
        self.children = children

    def child(self, key):
        for node in self.children:
            if node.key.lower() == key.lower():
                return node
        return None


def _align4(offset):
    return (offset + 3) & ~3


def parse_version_node(data, offset=0):
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    at = offset + 6
    key_end = at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at:key_end].decode("utf-16-le")
    at = _align4(key_end + 2)
    if value_type == 1:
        # Text values count UTF-16 units, including the terminator.
        raw = data[at:at + 2 * value_length]
        value = raw.decode("utf-16-le").rstrip("\0")
        at += 2 * value_length
    else:
        value = data[at:at + value_length]
        at += value_length
    children = []
    at = _align4(at)
    while at < end:
        child, child_end = parse_version_node(data, at)
        children.append(child)
        at = _align4(child_end)
    return VersionNode(key, value, children), end
