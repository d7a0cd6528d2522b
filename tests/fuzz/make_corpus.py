#!/usr/bin/python3
"""Writes the small seed corpora of the fuzz targets: make_corpus.py OUT_DIR.

One folder per target (OUT_DIR/itemsjson, settings, catalog, shortcut, png, search,
manifest, signature, updatestate), a handful of files each: what the program writes, what it must
also read, and a few damaged forms.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
LOCALES = os.path.join(HERE, "..", "..", "src", "locales")

HELLO = ('{"id":"20260304T081502-3fa94c0b12de","kind":"text","text":"hello",'
         '"hash":"306f89347195cc05509ddca47462e259aac6fd01943d2557004ea6f26370cd58",'
         '"source":{"name":""},"created":"2026-03-04T09:15:02.1234567+01:00"}')
IMAGE = ('{"id":"20260304T081503-000000000001","kind":"image","image":"20260304T081503-000000000001.png",'
         '"width":1920,"height":1080,"hash":"ab","source":{"name":"Shot","id":"/usr/bin/shot",'
         '"path":"/usr/bin/shot","icon":"0123456789abcdef.png","color":"#1a2b3c"},"created":"0001-01-01T00:00:00Z"}')
FILES = ('{"ID":"x","KIND":"files","Text":"/a\\n/b","files":["/a","/b"],"hash":"cd","source":{"name":"Files"},'
         '"created":"9999-12-31T23:59:59.999999999-12:00","unknown":[1,{"a":null}]}')
ESCAPES = ('{"id":"e","kind":"text","text":"\\u003cb\\u003e \\u0026 \\u2028\\u2029 \\ud83d\\ude00 \\t",'
           '"html":"\\u003cb\\u003ex\\u003c/b\\u003e","hash":"ef","source":{"name":""},"created":"2026-03-04T08:15:02Z"}')

ITEMS = {
    "hello.json": "[" + HELLO + "]",
    "three.json": "[" + ",".join([HELLO, IMAGE, FILES]) + "]",
    "escapes.json": "[" + ESCAPES + "]",
    "empty.json": "[]",
    "cleared.json": "null",
    "null-entry.json": "[null," + HELLO + "]",
    "numbers.json": '[{"id":"n","kind":"image","width":-3,"height":9223372036854775807,"hash":"1",'
                    '"source":{"name":""},"created":"1969-12-31T23:59:59.5-00:30"}]',
    "wrong-type.json": '[{"id":"a","width":"wide"}]',
    "cut.json": "[" + HELLO[:60],
}

SETTINGS = {
    "full.json": '{\n  "shortcut": "Ctrl+Alt+V",\n  "maxItems": 500,\n  "pasteDirect": true,\n'
                 '  "placement": "right",\n  "notify": false,\n  "language": "en",\n  "expireDays": 0,\n'
                 '  "excludedApps": [\n    {\n      "name": "Keys",\n      "id": "/usr/bin/keys",\n'
                 '      "path": "/usr/bin/keys"\n    }\n  ]\n}',
    "partial.json": '{"placement":"bottom","LANGUAGE":"es","expireDays":90,"extra":[1,2]}',
    "wrong-types.json": '{"maxItems":"500","notify":1,"excludedApps":[{"name":3},null,{}]}',
    "nulls.json": '{"shortcut":null,"maxItems":null}',
    "not-object.json": '["left"]',
    "cut.json": '{"shortcut": "Ctrl+Al',
}

SHORTCUTS = ["Ctrl+Alt+V", "Super+Shift+F12", " ctrl + num5 ", "Alt+Plus", "Ctrl+Space", "Shift+PageUp",
             "Ctrl+-", "Ctrl++", "Meta+Escape", "Ctrl+Alt", "V", "Ctrl+F25", "Ctrl+Ä"]


MANIFESTS = {
    "full.json": '{"version": "1.4.0", "platform": "linux-amd64", '
                 '"url": "https://downloads.example.org/vellumbox/updates/vellumbox-1.4.0-linux-amd64", '
                 '"sha256": "' + "ab" * 32 + '", "size": 31457280, "notes": "Faster search.\\n<b>plain</b>", '
                 '"minimumVersion": "1.0.0"}',
    "short.json": '{"version":"2","platform":"windows-amd64","url":"https://h/x","sha256":"' + "0" * 64 + '","size":1}',
    "edges.json": '{"VERSION":"1.2.3.4","version":"0.0.0.0","url":"https://[::1]:99/a?b#c","sha256":"' + "F" * 64 +
                  '","size":536870912,"platform":"","minimumVersion":"999999999.0"}',
    "wrong-types.json": '{"version":1.4,"url":["https://x"],"sha256":null,"size":"12","notes":{}}',
    "size-float.json": '{"version":"1","platform":"p","url":"https://x/y","sha256":"' + "1" * 64 + '","size":1e300}',
    "not-object.json": '["1.4.0"]',
    "cut.json": '{"version": "1.4.0", "platform": "lin',
}

SIGNATURES = {
    "signature.txt": "QyrzpLYJ6g8J3X5tq5v7W9sS3n4vSRU0fH6E5m9a0r2X9lKZ3i5b8Qd7cV1uN2wLx0pT4yR6eA8sD3fG5hJ7kA==\n",
    "spaced.txt": "  QyrzpLYJ6g8J3X5tq5v7W9sS3n4vSRU0fH6E5m9a0r2X9lKZ3i5b8Qd7cV1uN2wLx0pT4yR6eA8sD3fG5hJ7kA==  \r\n",
    "key.txt": "kFdrjRKxZATFeW6FyXdjk7si8R4VsLUtnP1OxrphyFI=",
    "zero-key.txt": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
    "url-safe.txt": "Qyrz-LYJ6g8J3X5tq5v7W9sS3n4vSRU0fH6E5m9a0r2X9lKZ3i5b8Qd7cV1uN2wLx0pT4yR6eA8sD3fG5hJ7k_==",
    "short.txt": "c2hvcnQ=",
}

STATES = {
    "full.json": '{"automaticChecks": true, "lastCheck": "2026-03-04T09:15:02.000Z", "skippedVersion": "1.3.0", '
                 '"trial": {"version": "1.4.0", "previous": "1.3.0", "state": "trying"}, "rolledBack": "1.4.0"}',
    "off.json": '{"automaticChecks":false,"lastCheck":"9999-12-31T23:59:59.999+14:00"}',
    "wrong-types.json": '{"automaticChecks":"no","lastCheck":12,"trial":["1.4.0"],"rolledBack":null}',
    "not-object.json": '[{"automaticChecks": false}]',
    "cut.json": '{"automaticChecks": fal',
}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, rows, interlace=0, extra=b""):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
            + extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def rows(width, height, bytes_per_pixel, bits=8):
    stride = (width * bytes_per_pixel * bits + 7) // 8
    return b"".join(bytes([y % 5]) + bytes((x * 37 + y * 11) & 0xFF for x in range(stride)) for y in range(height))


PNGS = {
    "rgba.png": png(9, 7, 8, 6, rows(9, 7, 4)),
    "rgb.png": png(800, 3, 8, 2, rows(800, 3, 3)),
    "gray16.png": png(5, 5, 16, 0, rows(5, 5, 2)),
    "palette-trns.png": png(16, 4, 4, 3, rows(16, 4, 1, 4),
                            extra=chunk(b"PLTE", bytes(range(48))) + chunk(b"tRNS", b"\x00\x80")),
    "interlaced.png": png(10, 10, 8, 4, rows(10, 10, 2) * 2, interlace=1),
    "tall.png": png(2, 760, 8, 0, rows(2, 760, 1)),
}

# A text and a query, split at a zero byte.
SEARCHES = ["Café au lait\0cafe", "Отчёт о работе\0ОТЧЕТ раб", "東京の天気 豈\0\u8c48 東", "Straße ﬁ İ ı\0ss fi i",
            "ＡＢＣ \u212a\0ａ k", "e\u0301 n\u0303\0e n", "😀 x\0😀"]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def main():
    out = sys.argv[1]
    for name, text in ITEMS.items():
        write(os.path.join(out, "itemsjson"), name, text)
    for name, text in SETTINGS.items():
        write(os.path.join(out, "settings"), name, text)
    for n, text in enumerate(SHORTCUTS):
        write(os.path.join(out, "shortcut"), f"{n}.txt", text)
    for n, text in enumerate(SEARCHES):
        write(os.path.join(out, "search"), f"{n}.txt", text)
    for name in ("en.json", "es.json"):
        with open(os.path.join(LOCALES, name), "rb") as f:
            write(os.path.join(out, "catalog"), name, f.read())
    write(os.path.join(out, "catalog"), "small.json",
          '{"@x":"y","count":"{n, plural, one {# item} other {# items}}","bad":"{n, plural,","num":3}')
    for name, data in PNGS.items():
        write(os.path.join(out, "png"), name, data)
    for folder, seeds in (("manifest", MANIFESTS), ("signature", SIGNATURES), ("updatestate", STATES)):
        for name, text in seeds.items():
            write(os.path.join(out, folder), name, text)


if __name__ == "__main__":
    main()
