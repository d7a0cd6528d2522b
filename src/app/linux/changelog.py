#!/usr/bin/env python3
"""Writes the package's changelog (Debian's format, gzip-compressed) from the releases in
the AppStream metadata, so the release history is kept in one place.

Usage: changelog.py METAINFO.xml VERSION "NAME <ADDRESS>" OUTPUT.gz
Fails when the newest release in the metadata is not VERSION."""

import datetime
import email.utils
import gzip
import os
import sys
import textwrap
import xml.etree.ElementTree as ET


def entries(release):
    """The release notes as bullet points: list items as they are, paragraphs whole."""
    description = release.find("description")
    if description is None:
        return ["Release %s." % release.get("version")]
    points = []
    for element in description:
        if element.tag == "p":
            points.append(" ".join("".join(element.itertext()).split()))
        elif element.tag in ("ul", "ol"):
            points += [" ".join("".join(li.itertext()).split()) for li in element.findall("li")]
    return points


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    metainfo, version, maintainer, output = sys.argv[1:]
    releases = ET.parse(metainfo).getroot().findall("releases/release")
    if not releases or releases[0].get("version") != version:
        newest = releases[0].get("version") if releases else "none"
        sys.exit("%s: the newest release is %s, the project version %s: add a <release> for it"
                 % (metainfo, newest, version))
    text = []
    for release in releases:
        day = datetime.datetime.strptime(release.get("date"), "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        text.append("vellumbox (%s) unstable; urgency=medium\n" % release.get("version"))
        for point in entries(release):
            text.append(textwrap.fill(point, 78, initial_indent="  * ", subsequent_indent="    "))
        text.append("\n -- %s  %s\n" % (maintainer, email.utils.format_datetime(day)))
    tmp = output + ".tmp"
    # No name and no time in the gzip header, so the same sources give the same package.
    with open(tmp, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
        f.write("\n".join(text).encode())
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
