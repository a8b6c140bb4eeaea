#!/usr/bin/env python3
"""Writes the WiX fragment that installs a program folder as it stands: one component per folder,
holding that folder's files, under the directory INSTALLFOLDER, gathered in the component group
ProgramFolder.

Usage: harvest-program-folder.py <program folder> <output .wxs>

Identifiers and component GUIDs are derived from the relative paths, so the same folder gives the
same fragment on every build. A per-user component keeps its key path in the user's registry, and
removes its folder when the package is removed.
"""

import hashlib
import sys
import uuid
from pathlib import Path
from xml.sax.saxutils import quoteattr

# Fixed namespace for the component GUIDs of this program's folders.
NAMESPACE = uuid.UUID("07D522EB-9345-4D74-B4B4-0B6092647209")


def identifier(kind: str, relative: str) -> str:
    return kind + "_" + hashlib.sha1(relative.encode("utf-8")).hexdigest()[:20]


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: harvest-program-folder.py <program folder> <output .wxs>", file=sys.stderr)
        return 2
    root = Path(sys.argv[1]).resolve()
    if not (root / "quillory.exe").is_file():
        print(f"{root} holds no quillory.exe", file=sys.stderr)
        return 1

    folders = sorted([root] + [p for p in root.rglob("*") if p.is_dir()])
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
             '  <Fragment>']
    components = []

    def write_folder(folder: Path, depth: int) -> None:
        relative = folder.relative_to(root).as_posix()
        indent = "  " * depth
        component = identifier("cmp", relative)
        components.append(component)
        guid = str(uuid.uuid5(NAMESPACE, relative.lower())).upper()
        lines.append(f'{indent}<Component Id="{component}" Guid="{guid}">')
        for file in sorted(p for p in folder.iterdir() if p.is_file()):
            file_relative = file.relative_to(root).as_posix()
            lines.append(f'{indent}  <File Id="{identifier("fil", file_relative)}" Name={quoteattr(file.name)} '
                         f'Source={quoteattr(file_relative)}/>')
        lines.append(f'{indent}  <RemoveFolder Id="{identifier("rmf", relative)}" On="uninstall"/>')
        lines.append(f'{indent}  <RegistryValue Root="HKCU" Key="Software\\Quillory\\Package" Name="{component}" '
                     'Type="integer" Value="1" KeyPath="yes"/>')
        lines.append(f'{indent}</Component>')
        for child in sorted(p for p in folder.iterdir() if p.is_dir()):
            child_relative = child.relative_to(root).as_posix()
            lines.append(f'{indent}<Directory Id="{identifier("dir", child_relative)}" Name={quoteattr(child.name)}>')
            write_folder(child, depth + 1)
            lines.append(f'{indent}</Directory>')

    lines.append('    <DirectoryRef Id="INSTALLFOLDER">')
    write_folder(root, 3)
    lines.append('    </DirectoryRef>')
    lines.append('    <ComponentGroup Id="ProgramFolder">')
    lines.extend(f'      <ComponentRef Id="{component}"/>' for component in components)
    lines.append('    </ComponentGroup>')
    lines.append('  </Fragment>')
    lines.append('</Wix>')
    assert len(components) == len(folders)
    Path(sys.argv[2]).write_text("\n".join(lines) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
