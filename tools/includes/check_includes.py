#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder it must not depend on.

Usage: check_includes.py ROOT

The plug-in's folders are layers, each its own library: which layers a folder may include
is read from its CMakeLists.txt (`orvex_layer(NAME PUBLIC ... PRIVATE ...)`: the layers it
links, and those they link publicly), the build's own graph, and that graph must have no
circle. The build already refuses an include that points up; this check says which line
does it, and covers the host's folders, which the build does not separate. The platform
stand-ins use nothing of ours, and the host never sees the plug-in's folders. Within the host, the OpenGL device and the runner may use the engine,
never the other way round: the engine draws through its own backend interface, which the
OpenGL device implements. The page's module (host/web) uses the engine, the OpenGL device's
shared pieces, the runner's script reading and host/ui. The layers below the drawing
(maths, model, geometry, edit) hold no device: no include of theirs may reach, directly or
through other headers, the device stand-in's interfaces or the host's renderer and objects
library; and no file of theirs, of picking or of io names the device's interface, so no
signature there can take a device again.
"""
import pathlib
import re
import sys

PLATFORM = {"d3d8", "vireo", "win32"}

PLUGIN = ("maths", "model", "geometry", "picking", "edit", "render", "io", "plugin")
LAYER = re.compile(r"orvex_layer\((\w+)([^)]*)\)")

# Folder -> the folders its files may include besides its own and the platform stand-ins;
# the plug-in's folders come from the build (see layers()).
HOST = {
    "platform": set(),
    "host/engine": set(),
    "host/gl": {"host/engine"},
    "host/run": {"host/engine", "host/gl"},
    "host/ui": set(),
    "host/desktop": {"host/engine", "host/gl", "host/ui"},
    "host/web": {"host/engine", "host/gl", "host/run", "host/ui"},
}

# The layers below the drawing hold no device: no header they include, nor any header that
# one reaches in turn, declares the 3D device, its meshes and matrix stack, or the host's
# renderer (which hands out the device and its buffers) and objects library (fonts, meshes).
DEVICE = {"d3d8/d3d8.h", "d3d8/d3dx8.h", "vireo/Renderer.h", "vireo/ObjectsLibrary.h", "vireo/Vireo.h"}
# Folder -> the device headers it may still include, which are then not followed further:
# geometry reads the host's camera for the fit and the screen places.
NO_DEVICE = {"maths": set(), "model": set(), "geometry": {"vireo/Vireo.h"}, "edit": set()}

# The folders whose files may not name the device at all (a parameter, a forward declaration).
NO_DEVICE_NAME = {"maths", "model", "geometry", "picking", "edit", "io"}
DEVICE_NAME = re.compile(r"\bIDirect3DDevice8\b")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".c"}


def owner(path, root):
    """The checked folder a file belongs to, or None when it is not checked."""
    parts = path.relative_to(root).parts
    if parts[0] == "host" and len(parts) > 2:
        return "host/" + parts[1]
    return parts[0] if parts[0] == "platform" or parts[0] in PLUGIN else None


def target(include, folder):
    """The checked folder an include line names, or None for one outside them."""
    first = include.split("/")[0]
    if first in PLATFORM:
        return "platform"
    if first in ("engine", "gl", "run", "desktop", "ui", "web"):
        return "host/" + first
    if "/" not in include:
        return folder
    return first if first == "platform" or first in PLUGIN else None


def layers(root):
    """Each plug-in folder's allowed folders, from the links its CMakeLists.txt declares."""
    public, direct = {}, {}
    for name in PLUGIN:
        listing = root / name / "CMakeLists.txt"
        match = LAYER.search(listing.read_text()) if listing.is_file() else None
        if not match:
            continue
        words = match.group(2).split()
        kind, public[name], direct[name] = None, set(), set()
        for word in words:
            if word in ("PUBLIC", "PRIVATE"):
                kind = word
            else:
                direct[name].add(word)
                if kind == "PUBLIC":
                    public[name].add(word)

    def reach(name, path):
        if name in path:
            raise ValueError("the layers link in a circle: " + " -> ".join(path + [name]))
        seen = set()
        for below in public.get(name, ()):
            seen |= {below} | reach(below, path + [name])
        return seen

    allowed = {}
    for name in direct:
        allowed[name] = set()
        for below in direct[name]:
            allowed[name] |= {below} | reach(below, [name])
    return allowed


def header(root, include):
    """The file an include line names: in the tree, else among the platform stand-ins."""
    for candidate in (root / include, root / "platform" / include):
        if candidate.is_file():
            return candidate
    return None


def device_reached(root, include, allowed, seen):
    """The first device header the include reaches, with the chain to it; None for none."""
    if include in allowed or include in seen:
        return None
    seen.add(include)
    if include in DEVICE:
        return [include]
    path = header(root, include)
    if path is None:
        return None
    for line in path.read_text(errors="replace").splitlines():
        match = INCLUDE.match(line)
        if match:
            chain = device_reached(root, match.group(1), allowed, seen)
            if chain:
                return [include] + chain
    return None


def check(root):
    allowed = {**HOST, **layers(root)}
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
            if folder in NO_DEVICE_NAME and DEVICE_NAME.search(line):
                broken.append(f"{path.relative_to(root)}:{number}: {folder} names the device (IDirect3DDevice8)")
            match = INCLUDE.match(line)
            if not match:
                continue
            if folder in NO_DEVICE:
                chain = device_reached(root, match.group(1), NO_DEVICE[folder], set())
                if chain:
                    through = f" through {' -> '.join(chain[:-1])}" if len(chain) > 1 else ""
                    broken.append(f"{path.relative_to(root)}:{number}: {folder} reaches the device ({chain[-1]}{through})")
            to = target(match.group(1), folder)
            if to is None or to in (folder, "platform") or to in allowed.get(folder, ()):
                continue
            broken.append(f"{path.relative_to(root)}:{number}: {folder} -> {to} ({match.group(1)})")
    return broken


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        broken = check(pathlib.Path(sys.argv[1]).resolve())
    except ValueError as error:
        print(error)
        return 1
    for line in broken:
        print(line)
    if broken:
        print(f"{len(broken)} line(s) point against the allowed direction, reach or name the device", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
