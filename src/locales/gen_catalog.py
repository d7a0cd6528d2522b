#!/usr/bin/env python3
"""Generates the typed message accessors (catalog_gen.h/.cpp) from the source-language
catalogue, and embedded_catalogs.cpp, which compiles every catalogue file into the program.

Usage: gen_catalog.py --source en.json --out DIR file.json...

Each message key gives a method of locales::Messages and a function in namespace locales
named after the key with its first letter in upper case. Parameters come in the order
they first appear in the message; their types follow from the ICU syntax: a plural or
number argument is an integer, a date or time argument a point in time, a plain {name} a
text. A type declared in the file's "@key" metadata must agree.
"""

import argparse
import json
import os
import re
import sys

CPP_TYPES = {
    "integer": ("qint64", "qint64 {0}"),
    "text": ("QString", "const QString& {0}"),
    "time": ("Timestamp", "const Timestamp& {0}"),
}
METADATA_TYPES = {"DateTime": "time", "int": "integer", "num": "integer", "String": "text"}
KEY = re.compile(r"^[a-z][A-Za-z0-9]*$")
NAME = re.compile(r"\s*([A-Za-z_][A-Za-z0-9_]*)\s*([,}])")
WORD = re.compile(r"\s*([a-z]+)\s*")
SELECTOR = re.compile(r"\s*(=?[A-Za-z0-9_:.-]+)\s*")


class MessageError(Exception):
    pass


def arguments(text):
    """The message's arguments as an ordered dict name -> kind."""
    found = {}

    def add(name, kind):
        if found.setdefault(name, kind) != kind:
            raise MessageError(f"argument {name} used as {found[name]} and {kind}")

    def skip_quoted(i):
        # i is on the apostrophe that opens a quoted literal; returns the index after it.
        i += 1
        while True:
            j = text.find("'", i)
            if j < 0:
                return len(text)
            if text.startswith("''", j):
                i = j + 2
                continue
            return j + 1

    def message(i, in_plural):
        # Parses up to the "}" that closes this sub-message (or the end); returns its index.
        while i < len(text):
            c = text[i]
            if c == "'":
                if text.startswith("''", i):
                    i += 2
                elif i + 1 < len(text) and (text[i + 1] in "{}" or (in_plural and text[i + 1] == "#")):
                    i = skip_quoted(i)
                else:
                    i += 1
            elif c == "{":
                i = argument(i + 1)
            elif c == "}":
                return i
            else:
                i += 1
        return i

    def expect(i, c):
        if i >= len(text) or text[i] != c:
            raise MessageError(f"expected {c!r} at {i}")
        return i + 1

    def branches(i, in_plural):
        while True:
            while i < len(text) and text[i].isspace():
                i += 1
            if i < len(text) and text[i] == "}":
                return i + 1
            m = SELECTOR.match(text, i)
            if not m:
                raise MessageError(f"bad selector at {i}")
            i = m.end()
            if m.group(1).startswith("offset:"):
                continue
            i = expect(i, "{")
            i = expect(message(i, in_plural), "}")

    def argument(i):
        m = NAME.match(text, i)
        if not m:
            raise MessageError(f"bad argument at {i}")
        name, sep = m.groups()
        i = m.end()
        if sep == "}":
            add(name, "text")
            return i
        m = WORD.match(text, i)
        if not m:
            raise MessageError(f"bad argument type at {i}")
        kind = m.group(1)
        i = m.end()
        if kind in ("plural", "selectordinal"):
            add(name, "integer")
            return branches(expect(i, ","), True)
        if kind == "select":
            add(name, "text")
            return branches(expect(i, ","), False)
        if kind in ("number", "date", "time"):
            add(name, "integer" if kind == "number" else "time")
            end = text.find("}", i)
            if end < 0:
                raise MessageError("unclosed argument")
            return end + 1
        raise MessageError(f"unknown argument type {kind}")

    end = message(0, False)
    if end != len(text):
        raise MessageError(f"unmatched '}}' at {end}")
    return found


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=list)


def messages(path):
    """[(key, method name, [(param, kind)])] in file order."""
    pairs = load(path)
    metadata = {k[1:]: v for k, v in pairs if k.startswith("@") and not k.startswith("@@")}
    result = []
    for key, text in pairs:
        if key.startswith("@"):
            continue
        if not KEY.match(key):
            sys.exit(f"{path}: key {key!r} is not lower camel case")
        if not isinstance(text, str):
            sys.exit(f"{path}: {key}: not a text")
        try:
            params = list(arguments(text).items())
        except MessageError as e:
            sys.exit(f"{path}: {key}: {e}")
        declared = dict(metadata.get(key, []))
        for name, placeholder in dict(declared.get("placeholders", [])).items():
            kind = METADATA_TYPES.get(dict(placeholder).get("type"))
            if kind is not None and dict(params).get(name) != kind:
                sys.exit(f"{path}: {key}: {name} is declared {dict(placeholder).get('type')} "
                         f"but the message uses it as {dict(params).get(name)}")
        result.append((key, key[0].upper() + key[1:], params))
    return result


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def header(entries):
    out = [
        "#pragma once",
        "// Generated by gen_catalog.py from en.json: do not edit.",
        "",
        "#include <QString>",
        "#include <QtGlobal>",
        "#include <array>",
        "#include <string_view>",
        "",
        '#include "core/timestamp.h"',
        "",
        "namespace locales {",
        "",
        "// Every message key, in catalogue order.",
        f"inline constexpr std::array<std::string_view, {len(entries)}> kMessageKeys = {{",
    ]
    out += [f'    "{key}",' for key, _, _ in entries]
    out += [
        "};",
        "",
        "// The messages of one language. In() does not check the tag: a language without a",
        "// catalogue falls back to its best match and then to English.",
        "class Messages {",
        "public:",
        "  static Messages In(const QString& tag) { return Messages(tag); }",
        "  const QString& tag() const { return m_tag; }",
        "",
    ]
    for _, method, params in entries:
        out.append(f"  QString {method}({signature(params)}) const;")
    out += [
        "",
        "private:",
        "  explicit Messages(const QString& tag) : m_tag(tag) {}",
        "  QString m_tag;",
        "};",
        "",
        "// The same messages in the active language.",
    ]
    for _, method, params in entries:
        out.append(f"QString {method}({signature(params)});")
    out += ["", "}  // namespace locales", ""]
    return "\n".join(out)


def signature(params):
    return ", ".join(CPP_TYPES[kind][1].format(name) for name, kind in params)


def source(entries):
    out = [
        "// Generated by gen_catalog.py from en.json: do not edit.",
        '#include "locales/catalog_gen.h"',
        "",
        '#include "locales/locales.h"',
        "",
        "namespace locales {",
        "",
    ]
    for key, method, params in entries:
        args = ", ".join(f'{{u"{name}", {name}}}' for name, _ in params)
        names = ", ".join(name for name, _ in params)
        out += [
            f"QString Messages::{method}({signature(params)}) const {{",
            f'  return formatIn(m_tag, "{key}", {{{args}}});',
            "}",
            f"QString {method}({signature(params)}) {{ return Messages::In(activeLanguage()).{method}({names}); }}",
            "",
        ]
    out += ["}  // namespace locales", ""]
    return "\n".join(out)


def embedded(files):
    out = [
        "// Generated by gen_catalog.py: the catalogue files, compiled in.",
        '#include "locales/embedded_catalogs.h"',
        "",
        "namespace locales {",
        "",
        "namespace {",
        "",
    ]
    names = []
    for n, path in enumerate(files):
        with open(path, "rb") as f:
            data = f.read()
        out.append(f"const unsigned char kFile{n}[] = {{")
        for start in range(0, len(data), 16):
            out.append("    " + ", ".join(f"0x{b:02x}" for b in data[start:start + 16]) + ",")
        out.append("};")
        names.append(os.path.basename(path))
    out += ["", "const EmbeddedFile kFiles[] = {"]
    out += [f'    {{"{name}", kFile{n}, sizeof kFile{n}}},' for n, name in enumerate(names)]
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const EmbeddedFile> embeddedFiles() { return kFiles; }",
        "",
        "}  // namespace locales",
        "",
    ]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    entries = messages(args.source)
    os.makedirs(args.out, exist_ok=True)
    write(os.path.join(args.out, "catalog_gen.h"), header(entries))
    write(os.path.join(args.out, "catalog_gen.cpp"), source(entries))
    write(os.path.join(args.out, "embedded_catalogs.cpp"), embedded(sorted(args.files, key=os.path.basename)))


if __name__ == "__main__":
    main()
