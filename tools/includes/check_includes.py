#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder it must not depend on.

Usage: check_includes.py ROOT

The plug-in's folders form layers: model/ and geometry/ may use each other (an addition
builds rings and rings are made of additions), render/ and io/ use them, plugin/ uses
everything. The platform stand-ins use nothing of ours, and the host never sees the
plug-in's folders. Within the host, the OpenGL device and the runner may use the engine,
never the other way round: the engine draws through its own backend interface, which the
OpenGL device implements. The page's module (host/web) uses the engine, the OpenGL device's
shared pieces, the runner's script reading and host/ui.
"""
import pathlib
import re
import sys

PLATFORM = {"d3d8", "vireo", "win32"}

# Folder -> the folders its files may include besides its own and the platform stand-ins.
ALLOWED = {
    "model": {"geometry"},
    "geometry": {"model"},
    "render": {"model", "geometry"},
    "io": {"model", "geometry"},
    "plugin": {"model", "geometry", "render", "io"},
    "platform": set(),
    "host/engine": set(),
    "host/gl": {"host/engine"},
    "host/run": {"host/engine", "host/gl"},
    "host/ui": set(),
    "host/desktop": {"host/engine", "host/gl", "host/ui"},
    "host/web": {"host/engine", "host/gl", "host/run", "host/ui"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".c"}


def owner(path, root):
    """The checked folder a file belongs to, or None when it is not checked."""
    parts = path.relative_to(root).parts
    if parts[0] == "host" and len(parts) > 2:
        return "host/" + parts[1]
    return parts[0] if parts[0] in ALLOWED else None


def target(include, folder):
    """The checked folder an include line names, or None for one outside them."""
    first = include.split("/")[0]
    if first in PLATFORM:
        return "platform"
    if first in ("engine", "gl", "run", "desktop", "ui", "web"):
        return "host/" + first
    if "/" not in include:
        return folder
    return first if first in ALLOWED else None


def check(root):
    broken = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        if any(part.startswith("build") for part in path.relative_to(root).parts):
            continue
        folder = owner(path, root)
        if folder is None:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            to = target(match.group(1), folder)
            if to is None or to in (folder, "platform") or to in ALLOWED[folder]:
                continue
            broken.append(f"{path.relative_to(root)}:{number}: {folder} -> {to} ({match.group(1)})")
    return broken


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    broken = check(pathlib.Path(sys.argv[1]).resolve())
    for line in broken:
        print(line)
    if broken:
        print(f"{len(broken)} include(s) point against the allowed direction", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
