#!/usr/bin/env python3
"""The program binds every symbol to the same library as when linked in CMake's order.

The executable names the libraries most bound to first, so that the dynamic
linker finds each symbol sooner; where two libraries define the same symbol,
the first one in that order wins. Both builds start without a display (each
ends at once with one line, after the dynamic linker has bound what a start
binds) under LD_DEBUG=bindings, and the bindings must be the same, each from
the same library to the same library. Two exceptions:
- what C++ lets several libraries carry a copy of (a template's instances, a
  guard variable, type information, a virtual table): the one-definition rule
  makes every copy the same, and whichever comes first serves all;
- the few functions that glibc builds into both the C library and the maths
  library from the same source (frexp, modf, scalbn, ...), which a
  sanitizer's runtime, linked ahead of both, binds to whichever comes first.

    test_binding_order.py ORDERED_PROGRAM CMAKE_ORDER_PROGRAM
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

BINDING = re.compile(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `([^']+)'")


SAME_SOURCE = {"libc.so.6", "libm.so.6"}


def bindings(program, folder):
    """{(library that binds, symbol): library bound to}, the program itself as 'program'."""
    program_name = os.path.basename(program)
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
    env.update(LD_DEBUG="bindings", LD_DEBUG_OUTPUT=os.path.join(folder, program_name), XDG_RUNTIME_DIR=folder)
    subprocess.run([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)

    def library(path):
        name = os.path.basename(path)
        return "program" if name == program_name else name

    found = {}
    for log in os.listdir(folder):
        if not log.startswith(program_name + "."):
            continue  # the loader's log is named after the program and each process's id
        with open(os.path.join(folder, log), errors="replace") as lines:
            for line in lines:
                match = BINDING.search(line)
                if match:
                    binder, bound, symbol = match.groups()
                    found[(library(binder), symbol)] = library(bound)
    return found


def one_definition_copies(symbols):
    """The symbols that C++ gives vague linkage: every library that uses one may carry a copy.
    Besides template instances and the compiler's tables, these are the static
    variables of inline functions, which demangle as "function(...)::name"."""
    out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True,
                         check=True).stdout.splitlines()
    kinds = ("guard variable for ", "typeinfo for ", "typeinfo name for ", "vtable for ")
    return {symbol for symbol, plain in zip(symbols, out) if "<" in plain or ")::" in plain or plain.startswith(kinds)}


def needed(program):
    out = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", out)


class BindingOrder(unittest.TestCase):
    def test_same_bindings_as_in_cmake_order(self):
        ordered, plain = sys.argv[1], sys.argv[2]
        # Without a difference in the order the test would prove nothing.
        self.assertNotEqual(needed(ordered), needed(plain))
        with tempfile.TemporaryDirectory() as folder:
            ours = bindings(ordered, folder)
        with tempfile.TemporaryDirectory() as folder:
            theirs = bindings(plain, folder)
        self.assertGreater(len(ours), 5000, "the dynamic linker's log holds too few bindings")
        moved = [key for key in ours.keys() & theirs.keys()
                 if ours[key] != theirs[key] and {ours[key], theirs[key]} != SAME_SOURCE]
        copies = one_definition_copies(sorted({symbol for _, symbol in moved}))
        self.assertEqual(sorted(f"{binder}: {symbol} from {theirs[binder, symbol]} to {ours[binder, symbol]}"
                                for binder, symbol in moved if symbol not in copies), [])
        self.assertEqual(sorted(ours.keys() ^ theirs.keys()), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
