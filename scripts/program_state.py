#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a library keeps program state in a global.

    scripts/program_state.py LIBRARY...

Runs nm on each static library and names every symbol defined in a
writable data section: .data, .bss and the thread-local .tdata and .tbss,
whatever nm's letter (B, b, D, d, or V, u for weak and unique objects). One
section is not writable where it matters: .data.rel.ro, the constant data
that holds addresses (tables of texts or functions, vtables). nm says d for
it, since the loader writes the addresses in at start, but the program finds
it read-only (RELRO); only const data that is initialised at compile time
goes there. A const object that is set up at run time lands in .bss and is
named. The compiler's own words are no program's state: DW.ref.* (where
the exception tables find the personality routine, set by the loader) and
AddressSanitizer's one-definition markers (__odr_asan.*).
Exit 1 and one line a symbol when any is found; else 0.
"""
import subprocess
import sys

WRITABLE = (".data", ".bss", ".tdata", ".tbss")
READ_ONLY_AFTER_RELOCATION = ".data.rel.ro"
COMPILER_MADE = ("DW.ref.", "__odr_asan.")


def writable(section):
    if section.startswith(READ_ONLY_AFTER_RELOCATION):
        return False
    return any(section == s or section.startswith(s + ".") for s in WRITABLE)


def state_symbols(library):
    """(symbol, section) of each object defined in a writable section of library."""
    out = subprocess.run(["nm", "-C", "--defined-only", "--format=sysv", library],
                         capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        fields = [f.strip() for f in line.split("|")]
        if len(fields) < 7:
            continue
        name, section = fields[0], fields[6]
        if writable(section) and not name.startswith(COMPILER_MADE):
            found.append((name, section))
    return found


def main(libraries):
    if not libraries:
        print("usage: program_state.py LIBRARY...", file=sys.stderr)
        return 2
    faults = 0
    for library in libraries:
        for name, section in state_symbols(library):
            print(f"{library}: {name} ({section})")
            faults += 1
    if faults:
        print(f"program state: {faults} symbols in writable sections")
        return 1
    print(f"program state: none in {len(libraries)} libraries")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
