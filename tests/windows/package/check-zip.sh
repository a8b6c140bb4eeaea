#!/usr/bin/env bash
# The portable zip holds one folder, Quillory, with exactly the program folder of the build (the
# program as built, the loader, every file of the page), a read-me and the licences of what it
# ships; nothing is missing and nothing else slipped in.
#
# Usage: check-zip.sh <zip> <build folder>
set -euo pipefail
zip=$1
build=$2

python3 - "$zip" "$build" <<'PY'
import sys, zipfile
from pathlib import Path

archive, build = sys.argv[1], Path(sys.argv[2])
with zipfile.ZipFile(archive) as z:
    entries = {i.filename.rstrip("/"): i for i in z.infolist()}
files = {name: info.file_size for name, info in entries.items() if not info.is_dir()}

expected = {"Quillory/quillory.exe", "Quillory/WebView2Loader.dll", "Quillory/README.txt"}
expected |= {"Quillory/licenses/" + name for name in (
    "md4c/LICENSE.md", "mermaid/LICENSE", "mermaid/THIRD_PARTY_NOTICES", "katex/LICENSE",
    "highlight.js/LICENSE", "WebView2Loader/LICENSE.txt", "WebView2Loader/NOTICE.txt",
    "mingw-w64/copyright")}
expected |= {"Quillory/assets/" + p.relative_to(build / "assets").as_posix()
             for p in (build / "assets").rglob("*") if p.is_file()}

problems = []
for name in sorted(expected - files.keys()):
    problems.append("missing: " + name)
for name in sorted(files.keys() - expected):
    problems.append("not expected: " + name)
for name, local in (("quillory.exe", build / "quillory.exe"), ("WebView2Loader.dll", build / "WebView2Loader.dll")):
    size = files.get("Quillory/" + name)
    if size is not None and size != local.stat().st_size:
        problems.append(f"{name} is {size} bytes, the build's is {local.stat().st_size}")
if not any(name.startswith("Quillory/assets/vendor/mermaid/") for name in files):
    problems.append("the page's vendor libraries are missing")
for name in entries:
    if not name.startswith("Quillory/") and name != "Quillory":
        problems.append("outside the Quillory folder: " + name)
if problems:
    print("\n".join(problems))
    sys.exit(1)
print(f"{len(files)} files, all under Quillory/, as built")
PY
