#!/usr/bin/env python3
"""Checks the folders' layering against the build itself.

The build's own declarations are the truth: each folder's CMakeLists.txt names the libraries it
links (vantora_add_library DEPS, target_link_libraries), and the top CMakeLists.txt lists the
folders in the order in which they build on each other (VANTORA_FOLDERS). Three rules follow:

- a library links only libraries of its own folder or of folders before it in that list;
- a source file includes only headers of its own library and of the libraries that it links,
  directly or through them (a header-only include of a library not linked is refused too: it
  runs against the order just the same);
- a Qt header is included only under ui/ and in gui/ folders (and in their tests and
  benchmarks).

Usage: check_layering.py ROOT          checks the tree at ROOT; exit 1 with one line per fault.
       check_layering.py --planted ROOT  copies ROOT's sources to a temporary tree, plants one
                                       bad include or link at a time and checks that each is
                                       found (and that the copy as it stands passes).
"""

import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
# Folders that hold no library of the probe: their files may include anything.
FREE_FOLDERS = ("tests", "bench", "cmake", "scripts", "docs", "build")
# Include roots that are written by the build rather than kept in the tree, and the library
# folder whose build writes them.
GENERATED_ROOTS = {"asn1gen": "platform/asn1"}

INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]', re.MULTILINE)
QT_HEADER = re.compile(r"^Qt|^Q[A-Z]")
COMMAND = re.compile(r"\b(vantora_add_library|add_library|add_executable|target_link_libraries)"
                     r"\s*\(([^)]*)\)", re.DOTALL)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "MODULE", "DEPS"}


def strip_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def folder_order(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = strip_comments(f.read())
    found = re.search(r"set\s*\(\s*VANTORA_FOLDERS\s+([^)]*)\)", text)
    if not found:
        sys.exit("check_layering: no VANTORA_FOLDERS in the top CMakeLists.txt")
    return found.group(1).split()


class Target:
    def __init__(self, name, folder):
        self.name = name
        self.folder = folder
        self.deps = set()
        self.files = set()  # files named on the command (programs, modules)
        self.is_library = True


def read_targets(root, order):
    """The targets declared in the folders of the order, by name."""
    targets = {}
    for top in order:
        top_dir = os.path.join(root, top)
        if not os.path.isdir(top_dir):
            continue
        for dirpath, dirnames, filenames in os.walk(top_dir):
            dirnames.sort()
            if "CMakeLists.txt" not in filenames:
                continue
            folder = os.path.relpath(dirpath, root)
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_comments(f.read())
            for command, args in COMMAND.findall(text):
                words = args.split()
                if not words:
                    continue
                if command == "vantora_add_library":
                    target = targets.setdefault("vantora_" + words[0],
                                                Target("vantora_" + words[0], folder))
                    target.deps.update(w for w in words[1:] if w not in KEYWORDS)
                elif command in ("add_library", "add_executable"):
                    target = targets.setdefault(words[0], Target(words[0], folder))
                    target.is_library = command == "add_library" and "SHARED" not in words
                    target.files.update(
                        os.path.normpath(os.path.join(folder, w)) for w in words[1:]
                        if w.endswith(".cpp"))
                elif command == "target_link_libraries" and words[0] in targets:
                    targets[words[0]].deps.update(w for w in words[1:] if w not in KEYWORDS)
    return targets


def position(folder, order):
    """The place of a folder in the order: that of the longest entry holding it."""
    best = None
    for index, entry in enumerate(order):
        if folder == entry or folder.startswith(entry + "/"):
            if best is None or len(entry) > len(order[best]):
                best = index
    return best


def top_folder(folder):
    parts = folder.split("/")
    return "/".join(parts[:2]) if parts[0] == "ui" else parts[0]


def check_links(targets, order):
    faults = []
    for target in sorted(targets.values(), key=lambda t: t.name):
        if not target.is_library:
            continue  # a program or a loadable module is where the layers meet
        here = position(target.folder, order)
        for dep in sorted(target.deps):
            if dep not in targets:
                continue
            there = targets[dep].folder
            if top_folder(there) == top_folder(target.folder):
                continue
            if position(there, order) >= here:
                faults.append(f"{target.folder}/CMakeLists.txt: {target.name} links {dep} "
                              f"({there}/), which is not before {target.folder}/ in "
                              f"VANTORA_FOLDERS")
    return faults


def closure(target, targets):
    seen = {target.name}
    stack = [target.name]
    while stack:
        for dep in targets[stack.pop()].deps:
            if dep in targets and dep not in seen:
                seen.add(dep)
                stack.append(dep)
    return seen


def owner_of(path, library_folders):
    """The library folder that a file of the tree belongs to: the nearest one above it."""
    folder = os.path.dirname(path)
    while folder:
        if folder in library_folders:
            return library_folders[folder]
        folder = os.path.dirname(folder)
    return None


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and
                             not (dirpath == root and d.startswith("build")))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), root)


def may_include_qt(path):
    parts = os.path.dirname(path).split("/")
    if parts and parts[0] in ("tests", "bench"):
        parts = parts[1:]
    return bool(parts) and (parts[0] == "ui" or "gui" in parts)


def check_includes(root, targets, order):
    library_folders = {t.folder: t.name for t in targets.values() if t.is_library}
    file_targets = {f: t.name for t in targets.values() for f in t.files}
    allowed = {name: closure(t, targets) for name, t in targets.items()}
    faults = []
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        top = path.split("/")[0]
        owner = None
        if top not in FREE_FOLDERS and position(path, order) is not None:
            owner = file_targets.get(path) or owner_of(path, library_folders)
        for quote, header in INCLUDE.findall(text):
            if quote == "<":
                if QT_HEADER.match(header) and not may_include_qt(path):
                    faults.append(f"{path}: includes the Qt header <{header}> outside ui/ "
                                  f"and the gui/ folders")
                continue
            if owner is None or "/" not in header:
                continue
            root_part = header.split("/")[0]
            header_folder = GENERATED_ROOTS.get(root_part)
            if header_folder is None:
                if position(header, order) is None:
                    continue  # not a header of a library folder
                header_folder = os.path.dirname(header)
            header_owner = (library_folders.get(header_folder) or
                            owner_of(header_folder + "/x", library_folders))
            if header_owner is None or header_owner in allowed[owner]:
                continue
            faults.append(f"{path}: includes \"{header}\" of {header_owner}, which "
                          f"{owner} does not link")
    return faults


def check(root):
    order = folder_order(root)
    targets = read_targets(root, order)
    return check_links(targets, order) + check_includes(root, targets, order)


# Each planted case: the file changed, the line added (after the file's first line) or, for a
# CMakeLists.txt, the text replaced, and a piece of the fault that must be reported.
PLANTED = [
    ("an include up the order", "core/Log.h", '#include "capture/Packet.h"',
     'core/Log.h: includes "capture/Packet.h"'),
    ("the trap generator's header from media", "media/SNMPTrapSender.cpp",
     '#include "trapgen/VexSignalcast.h"', 'media/SNMPTrapSender.cpp: includes "trapgen/'),
    ("the probe's core from the trap generator", "trapgen/Ber.cpp", '#include "core/Log.h"',
     'trapgen/Ber.cpp: includes "core/Log.h"'),
    ("a folder beside it that it does not link", "sip/SipTypes.h", '#include "h323/H323Call.h"',
     'sip/SipTypes.h: includes "h323/H323Call.h"'),
    ("the window from the toolkit-free shell", "shell/VantoraDoc.h",
     '#include "shell/gui/MainFrame.h"', 'shell/VantoraDoc.h: includes "shell/gui/MainFrame.h"'),
    ("a Qt header in the analyzer", "calls/VoIPCall.h", "#include <QString>",
     "calls/VoIPCall.h: includes the Qt header <QString>"),
    ("a Qt header in a test of the analyzer", "tests/calls/VoIPCallTest.cpp",
     "#include <QtCore/QObject>", "includes the Qt header <QtCore/QObject>"),
    ("a link up the order", "core/CMakeLists.txt",
     ("DEPS vantora_platform", "DEPS vantora_platform vantora_capture"),
     "vantora_core links vantora_capture"),
]


def copy_tree(root, into):
    for path in source_files(root):
        os.makedirs(os.path.join(into, os.path.dirname(path)), exist_ok=True)
        shutil.copyfile(os.path.join(root, path), os.path.join(into, path))
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and
                       not (dirpath == root and d.startswith("build"))]
        if "CMakeLists.txt" in filenames:
            relative = os.path.relpath(dirpath, root)
            os.makedirs(os.path.join(into, relative), exist_ok=True)
            shutil.copyfile(os.path.join(dirpath, "CMakeLists.txt"),
                            os.path.join(into, relative, "CMakeLists.txt"))


def plant(tree, path, change):
    full = os.path.join(tree, path)
    with open(full, encoding="utf-8") as f:
        text = f.read()
    if isinstance(change, tuple):
        if change[0] not in text:
            sys.exit(f"check_layering: {path} no longer holds '{change[0]}'")
        text = text.replace(change[0], change[1], 1)
    else:
        first, _, rest = text.partition("\n")
        text = first + "\n" + change + "\n" + rest
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def planted(root):
    failures = 0
    with tempfile.TemporaryDirectory(prefix="layering-") as work:
        clean = os.path.join(work, "clean")
        copy_tree(root, clean)
        faults = check(clean)
        if faults:
            print("FAIL the copy as it stands: " + "; ".join(faults))
            failures += 1
        for name, path, change, expected in PLANTED:
            tree = os.path.join(work, "case")
            shutil.rmtree(tree, ignore_errors=True)
            shutil.copytree(clean, tree)
            if not os.path.exists(os.path.join(tree, path)):
                print(f"FAIL {name}: {path} is not in the tree")
                failures += 1
                continue
            plant(tree, path, change)
            faults = check(tree)
            if len(faults) == 1 and expected in faults[0]:
                print(f"ok   {name}: {faults[0]}")
            else:
                print(f"FAIL {name}: expected one fault with '{expected}', found {faults}")
                failures += 1
    return 1 if failures else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--planted":
        return planted(argv[2])
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
