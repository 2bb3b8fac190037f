"""Checks an archive written by TXLSZipArchive with independent readers.

usage: check_zip_writer.py TOOL zipfile|unzip
TOOL is the ZipWriteTool executable; the expected contents follow its rules.
"""
import os
import subprocess
import sys
import tempfile
import zipfile


def expected():
    lorem = "".join(f"{i:05d} line of text for the oracle\n" for i in range(2000)).encode()
    x, rnd = 1, bytearray()
    for _ in range(200000):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        rnd.append((x >> 16) & 0xFF)
    return {
        "empty.txt": b"",
        "text/lorem.txt": lorem,
        "bin/random.bin": bytes(rnd),
        "zeros.bin": bytes(1 << 20),
        "Gr\u00fc\u00dfe/\u00f1.txt": b"unicode name\n",
        "dir/win.txt": b"windows path\n",
    }


def check_zipfile(path, want):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        assert bad is None, f"zipfile: bad CRC in {bad}"
        names = z.namelist()
        assert names == list(want), f"zipfile: names {names}"
        for name, data in want.items():
            assert z.read(name) == data, f"zipfile: contents of {name}"
        assert z.getinfo("empty.txt").compress_type == zipfile.ZIP_STORED
        assert z.getinfo("zeros.bin").compress_type == zipfile.ZIP_DEFLATED


def check_unzip(path, want, folder):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    subprocess.run(["unzip", "-tq", path], check=True, env=env)
    out = os.path.join(folder, "out")
    subprocess.run(["unzip", "-q", path, "-d", out], check=True, env=env)
    for name, data in want.items():
        with open(os.path.join(out, name), "rb") as f:
            assert f.read() == data, f"unzip: contents of {name}"


def main():
    tool, reader = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "written.zip")
        subprocess.run([tool, path], check=True)
        want = expected()
        if reader == "zipfile":
            check_zipfile(path, want)
        else:
            check_unzip(path, want, folder)
    print(f"{reader}: archive read back intact")


if __name__ == "__main__":
    main()
