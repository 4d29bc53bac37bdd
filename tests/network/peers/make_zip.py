# Makes a zip package for the tests from a list of entries, one a line:
#   <kind> <name in hex> <data in hex> <times the data repeats>
# kind: file, exec (an executable file), dir, symlink (data: its target),
# chardev, blockdev. Names are written exactly as given ("../x", "/x" too).
import stat
import sys
import zipfile

KINDS = {
    "file": stat.S_IFREG | 0o644,
    "exec": stat.S_IFREG | 0o755,
    "dir": stat.S_IFDIR | 0o755,
    "symlink": stat.S_IFLNK | 0o777,
    "chardev": stat.S_IFCHR | 0o644,
    "blockdev": stat.S_IFBLK | 0o644,
}

listing, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    for line in open(listing):
        kind, name, data, repeat = line.split()
        name = bytes.fromhex(name).decode() if name != "-" else ""
        data = bytes.fromhex(data) if data != "-" else b""
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = KINDS[kind] << 16
        if kind == "dir":
            info.external_attr |= 0x10
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w", force_zip64=True) as out:
            for _ in range(int(repeat)):
                out.write(data)
