#!/usr/bin/env python3
"""The DOS build's compiler launcher: CMake runs it in front of each compile
command, and it turns that command's object into 8086 code.

- A C++ source: clang compiles it for the MSP430 target to assembly (the
  command as CMake gave it, with -S for -c) and to IR (which says what each
  function returns), msp430_to_8086.py translates the assembly, and GNU as
  assembles the result with `.arch i8086`.
- A hand-written assembly source (.S): clang's preprocessor expands it (the
  register homes of registers.h), and GNU as assembles it the same way.
- An assembly file that the build wrote (.s): GNU as assembles it.

A C++ source whose command holds --variables-in-memory (the CPU kernels')
is compiled as a C compiler of 1987 compiled such code: every variable in
its slot of a stack frame, reached through a frame pointer, each statement
reading the variables it uses from there and storing what it assigns (a
value just loaded or stored may serve the next statement of the same
straight run); each loop as the source writes it, its test at its head.
clang writes the IR as its front end makes it (each variable in memory;
only what is marked always_inline is inlined), then selects instructions for
that IR without optimising it first and without moving its blocks, and the
translator takes each instruction as it stands (--as-written).

Beside the object stay the MSP430 assembly (OBJECT.msp430.s), the IR
(OBJECT.ll), the 8086 assembly (OBJECT.8086.s) and the translator's options
other than its files, one a line (OBJECT.translator-options), so that
scripts/compare-translations.sh can translate the same input as the build
did.

The compiler's own dependency output (-MD -MF) is left as it is, so that
CMake rebuilds what a header change touches.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TRANSLATOR = os.path.join(HERE, "msp430_to_8086.py")
sys.path.insert(0, HERE)
from translator.emit import HEADER  # noqa: E402
# GNU as: an i386 ELF object for lld, warnings as errors. Every file it
# assembles starts with the translator's HEADER, and no file may name another
# processor.
ASSEMBLE = ["as", "--32", "--fatal-warnings"]
VARIABLES_IN_MEMORY = "--variables-in-memory"
# The IR as the front end writes it: without optimisation, but with nothing
# marked optnone, so that instructions can be selected for it as usual.
FRONT_END_IR = ["-O0", "-Xclang", "-disable-O0-optnone", "-fno-omit-frame-pointer",
                "-emit-llvm"]
# Instructions for that IR, with no pass over the IR itself and the blocks
# in the order of the source; the options that shape the object file.
SELECT_ONLY = ["-O2", "-fno-omit-frame-pointer", "-mllvm", "-disable-block-placement",
               "-x", "ir", "-Xclang", "-disable-llvm-passes"]
OBJECT_OPTIONS = ("--target=", "-ffunction-sections", "-fdata-sections")


def run(command):
    result = subprocess.run(command)
    if result.returncode != 0:
        sys.exit(result.returncode)


def argument_after(args, flag):
    return args[args.index(flag) + 1]


def main(args):
    if "-c" not in args or "-o" not in args:
        # Not a compile: the link or a query, passed on.
        run(args)
        return
    output = argument_after(args, "-o")
    source = argument_after(args, "-c")
    if source.endswith(".s"):
        # Written by the build itself, for the 8086 already.
        run(ASSEMBLE + ["-o", output, source])
        return
    if source.endswith(".S"):
        expanded = output + ".i.s"
        command = list(args)
        command[command.index("-c")] = "-E"
        command[command.index("-o") + 1] = expanded
        run(command)
        with open(expanded, encoding="utf-8") as f:
            text = f.read()
        other = [line for line in text.splitlines()
                 if ".arch" in line and line.split() != [".arch", "i8086"]]
        if other:
            sys.exit(f"{source}: the 8086 is the one processor here, not '{other[0].strip()}'")
        with open(expanded, "w", encoding="utf-8") as f:
            f.write(HEADER + "\n" + text)
        run(ASSEMBLE + ["-o", output, expanded])
        return
    msp430 = output + ".msp430.s"
    ir = output + ".ll"
    translated = output + ".8086.s"
    as_in_memory = VARIABLES_IN_MEMORY in args
    command = [a for a in args if a != VARIABLES_IN_MEMORY]
    command[command.index("-c")] = "-S"
    options = ["--as-written"] if as_in_memory else []
    if as_in_memory:
        command = [a for a in command if not a.startswith("-O")]
        command[command.index("-o") + 1] = ir
        run(command + FRONT_END_IR)
        shaping = [a for a in command[1:] if a.startswith(OBJECT_OPTIONS)]
        run([command[0]] + shaping + SELECT_ONLY + [ir, "-S", "-o", msp430])
    else:
        command[command.index("-o") + 1] = msp430
        run(command)
        # The IR tells the translator what each function returns.
        command[command.index("-o") + 1] = ir
        run(command + ["-emit-llvm"])
    with open(output + ".translator-options", "w", encoding="utf-8") as f:
        f.write("".join(option + "\n" for option in options))
    run([sys.executable, TRANSLATOR, msp430, "--ir", ir, "-o", translated] + options)
    run(ASSEMBLE + ["-o", output, translated])


if __name__ == "__main__":
    main(sys.argv[1:])
