#!/usr/bin/env bash
# Writes the seed inputs of the application's fuzz targets: the INI, SAMPLE.MAC
# and SAMPLE.XML files and the signal-file headers (cut to the bytes the read
# takes) of the generated data tree in tests/fixtures/datatree, and a few INI
# texts in the other encodings. Run by hand from anywhere; the outputs are
# committed. Inputs a fuzz run found are added to these folders by hand.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tree="$here/../../fixtures/datatree/tree"
out="$here/corpus"
mkdir -p "$out/ini" "$out/sample_mac" "$out/sample_xml" "$out/signal_header"

for f in "$tree"/*/ty.ini; do cp "$f" "$out/ini/$(basename "$(dirname "$f")")-ty.ini"; done
printf '; comment\r\n[Sec]\r\nkey = "quoted value" \r\nNum=$1F\r\n[sec]\r\nkey=second\r\n' >"$out/ini/quotes-and-case.ini"
printf '\xef\xbb\xbf[Utf8]\nname=Gr\xc3\xbc\xc3\x9fe\n' >"$out/ini/utf8-bom.ini"
printf '\xff\xfe[\0U\0]\0\r\0\n\0k\0=\0v\0' >"$out/ini/utf16-bom.ini"

for f in "$tree"/*/SAMPLE.MAC; do cp "$f" "$out/sample_mac/$(basename "$(dirname "$f")").mac"; done
for f in "$tree"/*/SAMPLE.XML; do cp "$f" "$out/sample_xml/$(basename "$(dirname "$f")").xml"; done

# SignalHeaderSize in app/SampleHeader.h.
for f in "$tree"/*/*.[cC][hH] "$tree"/*/*.MS; do
  head -c 3085 "$f" >"$out/signal_header/$(basename "$(dirname "$f")")-$(basename "$f")"
done
