#!/usr/bin/python3
"""The install tree and the Debian package, checked with the tools a desktop and Debian use.

    install.py CASE --source DIR --build DIR --version X.Y.Z

tree     make install into a temporary prefix: the exact tree, the entry, the metadata, the
         icons (the SVG renders like the PNGs), no path of the build tree; then make uninstall
package  the .deb from the build's CPack set-up: its name, fields, lintian, and the same
         files, byte for byte, as an install into /usr
run      the installed program, started from its desktop entry's Exec line under Xvfb,
         records a copy
"""

import functools
import gzip
import os
import re
import stat
import struct
import subprocess
import sys
import tempfile

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "e2e"))
import cases  # noqa: E402
from cases import arguments, case, check, read  # noqa: E402
from harness import Desktop  # noqa: E402
from program import Program  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256)
ENTRY = "share/applications/vellumbox.desktop"
METAINFO = "share/metainfo/org.vellumbox.Vellumbox.metainfo.xml"
FILES = {
    "bin/vellumbox": 0o755,
    "libexec/vellumbox/vellumbox": 0o755,
    ENTRY: 0o644,
    METAINFO: 0o644,
    "share/icons/hicolor/scalable/apps/vellumbox.svg": 0o644,
    "share/man/man1/vellumbox.1.gz": 0o644,
    "share/doc/vellumbox/copyright": 0o644,
    "share/doc/vellumbox/changelog.gz": 0o644,
    **{"share/icons/hicolor/%dx%d/apps/vellumbox.png" % (s, s): 0o644 for s in SIZES},
}
# Written by the refresh after an install into a live prefix, not by the install rules.
CACHES = {"share/icons/hicolor/icon-theme.cache", "share/applications/mimeinfo.cache"}

def sh(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, timeout=120, **kwargs)
    out = (result.stdout + result.stderr).decode(errors="replace")
    check(result.returncode == 0, f"{' '.join(argv)} failed ({result.returncode}):\n{out}")
    return out


def files_under(root):
    """Relative path → permission bits of every file (not folder) under root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = stat.S_IMODE(os.lstat(path).st_mode)
    return found


def entry_keys(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def rgba(path):
    """Raw RGBA pixels of a PNG, through ImageMagick."""
    return sh_bytes(["convert", path, "-depth", "8", "rgba:-"])


def sh_bytes(argv):
    result = subprocess.run(argv, capture_output=True, timeout=60)
    check(result.returncode == 0, f"{' '.join(argv)}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def make(a, target, prefix):
    return sh(["make", "--no-print-directory", "-C", a.source, target, "BUILD_DIR=" + a.build, "PREFIX=" + prefix])


@case
def tree(scratch, a):
    prefix = os.path.join(scratch, "prefix")
    make(a, "install", prefix)
    found = files_under(prefix)
    check(set(found) == set(FILES) | CACHES, "installed files differ: extra %s, missing %s"
          % (sorted(set(found) - set(FILES) - CACHES), sorted(set(FILES) | CACHES - set(found))))
    wrong = {p: oct(m) for p, m in found.items() if p in FILES and m != FILES[p]}
    check(not wrong, f"permissions {wrong}")

    # Nothing installed may point back into the trees it was built from.
    for rel in FILES:
        data = read(os.path.join(prefix, rel))
        for tree_dir in (a.source, a.build):
            check(tree_dir.encode() not in data, f"{rel} names {tree_dir}")

    entry = os.path.join(prefix, ENTRY)
    check(sh(["desktop-file-validate", entry]).strip() == "", "desktop-file-validate complained")
    keys = entry_keys(entry)
    expected = {"Name": "Vellumbox", "Exec": os.path.join(prefix, "bin/vellumbox"), "Icon": "vellumbox",
                "Categories": "Utility;", "StartupNotify": "false", "X-GNOME-UsesNotifications": "true"}
    for key, value in expected.items():
        check(keys.get(key) == value, f"{key}={keys.get(key)!r}, expected {value!r}")
    for key in ("GenericName", "Comment"):
        check(keys.get(key) and keys.get(key + "[es]") and keys[key] != keys[key + "[es]"],
              f"{key} needs an English and a Spanish text")
    sh(["appstreamcli", "validate", "--no-net", os.path.join(prefix, METAINFO)])
    with open(os.path.join(prefix, METAINFO), encoding="utf-8") as f:
        metainfo = f.read()
    check("<project_license>GPL-3.0-or-later</project_license>" in metainfo, "project_license")
    with gzip.open(os.path.join(prefix, "share/doc/vellumbox/changelog.gz"), "rt") as f:
        check(f.readline().startswith(f"vellumbox ({a.version}) "), "the changelog's newest entry")
    check(read(os.path.join(a.source, "LICENSE")) == read("/usr/share/common-licenses/GPL-3"),
          "LICENSE is not the GPL-3 text")

    # Every size is drawn at its size, and the scalable icon is the same drawing.
    theme = os.path.join(prefix, "share/icons/hicolor")
    for size in SIZES:
        with open(os.path.join(theme, "%dx%d/apps/vellumbox.png" % (size, size)), "rb") as f:
            head = f.read(26)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (size, size)
              and head[25] == 6, f"the {size} px icon is not an RGBA PNG of that size")
    for size in (48, 256):
        # librsvg: what GNOME and most desktops render theme SVGs with.
        rendered = os.path.join(scratch, "svg-%d.png" % size)
        sh(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", rendered,
            os.path.join(theme, "scalable/apps/vellumbox.svg")])
        drawn, rendered = rgba(os.path.join(theme, "%dx%d/apps/vellumbox.png" % (size, size))), rgba(rendered)
        diffs = [abs(x - y) for x, y in zip(drawn[3::4], rendered[3::4])]
        check(len(drawn) == len(rendered) == size * size * 4, f"{size} px: pixel counts")
        mean = sum(diffs) / len(diffs)
        check(mean < 1 and max(diffs) < 64, f"{size} px: the SVG differs from the PNG (mean {mean:.2f}, max {max(diffs)})")
        opaque = {(bytes(p[:3]), bytes(q[:3])) for p, q in
                  ((drawn[i:i + 4], rendered[i:i + 4]) for i in range(0, len(drawn), 4)) if p[3] == q[3] == 255}
        check(opaque and all(p == q for p, q in opaque), f"{size} px: the SVG's colour differs from the PNG's")
    cache = os.path.join(theme, "icon-theme.cache")
    check(b"vellumbox" in read(cache), "icon cache not refreshed")

    make(a, "uninstall", prefix)
    left = files_under(prefix)
    check(set(left) <= CACHES, f"left after uninstall: {sorted(set(left) - CACHES)}")
    check(not os.path.exists(cache) or b"vellumbox" not in read(cache), "icon cache still lists the icon")
    check(not os.path.exists(os.path.join(prefix, "share/doc/vellumbox")), "share/doc/vellumbox left")


def deb_listing(deb):
    """Path → (mode, size) of every file in the package, from dpkg-deb --contents."""
    files = {}
    for line in sh(["dpkg-deb", "--contents", deb]).splitlines():
        fields = line.split(None, 5)
        if fields[0].startswith("-"):
            mode = sum(0 if c == "-" else 1 << (8 - i) for i, c in enumerate(fields[0][1:10]))
            files[os.path.normpath(fields[5])] = (mode, int(fields[2]))
        check(fields[1] == "root/root", f"{fields[5]} is owned by {fields[1]}")
    return files


@case
def package(scratch, a):
    out = os.path.join(scratch, "out")
    sh(["cpack", "--config", os.path.join(a.build, "CPackConfig.cmake"), "-B", out], cwd=scratch)
    deb = os.path.join(out, f"vellumbox_{a.version}_amd64.deb")
    check(os.path.exists(deb), f"no {os.path.basename(deb)} in {os.listdir(out)}")

    fields = {k: sh(["dpkg-deb", "-f", deb, k]).strip() for k in ("Package", "Version", "Architecture", "Depends")}
    check((fields["Package"], fields["Version"], fields["Architecture"]) == ("vellumbox", a.version, "amd64"),
          f"fields {fields}")
    # From dpkg-shlibdeps: the libraries the executable links, with versions.
    for lib in ("libqt6core6 (>=", "libqt6widgets6 (>=", "libc6 (>="):
        check(lib in fields["Depends"], f"Depends lacks {lib}: {fields['Depends']}")
    control = os.path.join(scratch, "control")
    sh(["dpkg-deb", "--control", deb, control])
    check(sorted(os.listdir(control)) == ["control", "md5sums"], f"maintainer scripts: {os.listdir(control)}")

    lint = sh(["lintian", "--pedantic", "--fail-on", "error", deb])
    tags = [line for line in lint.splitlines() if re.match(r"[EWIPX]: ", line)]
    check(not [t for t in tags if t.startswith("E: ")], "lintian errors:\n" + "\n".join(tags))
    for t in tags:
        print("lintian:", t)

    # The package holds exactly an install into /usr, file for file and byte for byte.
    stage = os.path.join(scratch, "stage")
    sh(["cmake", "--install", a.build, "--prefix", "/usr", "--strip"], env={**os.environ, "DESTDIR": stage})
    installed = files_under(stage)
    packaged = deb_listing(deb)
    check(set(packaged) == set(installed), "package and install differ: only packaged %s, only installed %s"
          % (sorted(set(packaged) - set(installed)), sorted(set(installed) - set(packaged))))
    check(set(installed) == {"usr/" + p for p in FILES}, f"staged install {sorted(installed)}")
    unpacked = os.path.join(scratch, "unpacked")
    sh(["dpkg-deb", "-x", deb, unpacked])
    for rel, mode in installed.items():
        check(packaged[rel][0] == mode, f"{rel}: mode {oct(packaged[rel][0])} in the package, {oct(mode)} installed")
        check(read(os.path.join(stage, rel)) == read(os.path.join(unpacked, rel)),
              f"{rel} differs between the package and the install")


@case
def run(scratch, a):
    prefix = os.path.join(scratch, "prefix")
    sh(["cmake", "--install", a.build, "--prefix", prefix, "--strip"])
    argv = entry_keys(os.path.join(prefix, ENTRY))["Exec"].split()
    check(argv == [os.path.join(prefix, "bin/vellumbox")], f"Exec {argv}")
    # Started away from the build tree, as a menu would start it.
    os.chdir(scratch)
    with Desktop() as d:
        p = Program(d, argv[0]).start()
        d.xclip("copied while installed\n")
        items = p.wait_items(lambda items: len(items) == 1, "the copy")
        check(items[0]["text"] == "copied while installed\n", f"text {items[0]['text']!r}")
        check(p.terminate() == 0, "the program did not end cleanly on SIGTERM")


if __name__ == "__main__":
    parser = arguments("--version")
    for folder in ("--source", "--build"):
        parser.add_argument(folder, required=True, type=os.path.realpath)
    sys.exit(cases.run(parser, within=functools.partial(tempfile.TemporaryDirectory, prefix="vellumbox-install-")))
