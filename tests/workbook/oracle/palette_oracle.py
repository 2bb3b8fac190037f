#!/usr/bin/env python3
"""Checks our default colour palette against xlrd's and our protection password
verifier against xlwt's, two independent implementations of [MS-XLS]."""
import subprocess
import sys

from xlrd.formatting import excel_default_palette_b8
from xlwt.BIFFRecords import PasswordRecord

# xlwt's verifier covers non-empty passwords of up to 15 characters.
PASSWORDS = ["a", "abc", "password", "Tallyra", "ChemStation", "Z9!x", "123456789012345"]

out = subprocess.run([sys.argv[1]] + PASSWORDS, check=True, capture_output=True, text=True).stdout
palette, hashes = {}, {}
for line in out.splitlines():
    kind, key, value = line.split(" ")
    (palette if kind == "palette" else hashes)[key] = value

failures = []
for i, (r, g, b) in enumerate(excel_default_palette_b8, start=8):
    want = "%02X%02X%02X" % (r, g, b)
    if palette.get(str(i)) != want:
        failures.append("palette %d: ours %s, xlrd %s" % (i, palette.get(str(i)), want))
if len(palette) != len(excel_default_palette_b8):
    failures.append("palette size %d, xlrd %d" % (len(palette), len(excel_default_palette_b8)))
for pw in PASSWORDS:
    want = "%04X" % PasswordRecord.passwd_hash(None, pw)
    if hashes.get(pw) != want:
        failures.append("password %r: ours %s, xlwt %s" % (pw, hashes.get(pw), want))

print("\n".join(failures) or "palette (%d colours) and %d verifiers agree" % (len(palette), len(PASSWORDS)))
sys.exit(1 if failures else 0)
