"""Prints the newest C library (glibc) and C++ library (libstdc++) symbol versions that the
libraries in the add-on's zip need, each library's and in all, and fails where they are newer
than the README says: a Blender on a system with older libraries cannot load them.

Usage: binary_requirements.py ZIP README
"""

import re
import subprocess
import sys
import tempfile
import zipfile


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def newest(symbols, family):
    found = set(re.findall(rf"\b{family}_([0-9][0-9.]*[0-9])\b", symbols))
    return max(found, key=version_key) if found else None


def main(zip_path, readme_path):
    with open(readme_path, encoding="utf-8") as file:
        readme = file.read()
    stated = {family: re.search(rf"`{family}_([0-9.]+)`", readme) for family in
              ("GLIBC", "GLIBCXX")}
    missing = [family for family, match in stated.items() if match is None]
    if missing:
        sys.exit(f"the README states no {', '.join(missing)} version")
    stated = {family: match.group(1) for family, match in stated.items()}
    needed = {"GLIBC": "0", "GLIBCXX": "0"}
    with tempfile.TemporaryDirectory() as folder, zipfile.ZipFile(zip_path) as archive:
        # A library may be named by its soname, libzelvar.so.0 say.
        libraries = [name for name in archive.namelist() if re.search(r"\.so(\.\d+)*$", name)]
        if not libraries:
            sys.exit(f"{zip_path} holds no library")
        for name in libraries:
            path = archive.extract(name, folder)
            symbols = subprocess.run(["objdump", "-T", path], check=True, capture_output=True,
                                     text=True).stdout
            versions = {family: newest(symbols, family) for family in needed}
            print(f"{name}: " + ", ".join(f"{family}_{version}" for family, version in
                                          versions.items() if version))
            for family, version in versions.items():
                if version and version_key(version) > version_key(needed[family]):
                    needed[family] = version
    print("in all: " + ", ".join(f"{family}_{version}" for family, version in needed.items()))
    newer = [f"{family}_{needed[family]} (the README says {family}_{stated[family]})"
             for family in needed if version_key(needed[family]) > version_key(stated[family])]
    if newer:
        sys.exit("the libraries need newer versions than the README says: " + "; ".join(newer))


if __name__ == "__main__":
    main(*sys.argv[1:])
