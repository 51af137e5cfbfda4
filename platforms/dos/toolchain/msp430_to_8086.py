#!/usr/bin/env python3
"""Translates the MSP430 assembly that clang writes into 8086 assembly.

The DOS executable is C++ compiled for clang's MSP430 target, whose data
model is the DOS small model (16-bit int and pointers), and then turned
into 8086 code here, one instruction at a time, for GNU as with `.code16`
and `.arch i8086`. Each of the target's registers R4-R15 has a home in the
program (registers.h beside this file): an 8086 register or a word of
memory. A leaf function with a loop may keep them in other homes that suit
its body: its entry moves them there, and each return moves them back. AX
and BP are the translator's own: AX carries a value between two memory
operands and bytes through AL; BP reaches memory through a home that cannot
address it, or mirrors SP for the frame's slots. What BP holds is followed
from block to block, so that a loop does not reload it.

The flags are the one real difference between the machines. The MSP430
reads them only inside the basic block that set them, so the translator
follows, instruction by instruction, how the 8086's flags stand for the
MSP430's: after a subtraction the 8086's carry is a borrow where the
MSP430's means none; after an AND or XOR the MSP430's carry is "not zero".
A jump on the carry is chosen by that state. An instruction whose 8086 form
would change flags that the MSP430 keeps saves them where a later reader
needs them.

Every form (mnemonic and operand modes) that the translator accepts is in
FORMS; anything else stops the translation with the file and line. The
tests run each form's translated code against the host's answer.

The translator is the package translator/ beside this file, one module per
pass over a function's record; translator/pipeline.py lists the passes in
their order, and --dump prints the record after any of them.

Usage:
  msp430_to_8086.py INPUT.s -o OUTPUT.s [--ir INPUT.ll] [--forms-used FILE]
                    [--as-written]        (without the rewrites for speed)
                    [--dump PASS]...      (the records after PASS, on stdout)
  msp430_to_8086.py --homes -o OUTPUT.s     (the memory homes' storage)
  msp430_to_8086.py --forms                 (the accepted forms)
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from translator.emit import HEADER  # noqa: E402
from translator.forms import FORMS, TranslationError  # noqa: E402
from translator.ir import read_facts  # noqa: E402
from translator.pipeline import PASS_NAMES, SPEED_REWRITES, translate_file  # noqa: E402
from translator.registers import HOMES, home_register  # noqa: E402


def homes_source():
    lines = [HEADER, "\t.section .bss.msp430_homes,\"aw\",@nobits", "\t.p2align 1"]
    for n in sorted(HOMES):
        if not home_register(HOMES, n):
            lines += [f"\t.globl {HOMES[n]}", f"{HOMES[n]}:", "\t.zero 2"]
    return "\n".join(lines) + "\n"


def show_passes(names):
    def show(name, describe):
        if name in names:
            print(f"## after {name}\n{describe()}")
    return show


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input", nargs="?")
    parser.add_argument("-o", "--output")
    parser.add_argument("--forms-used", help="write the forms that the input uses here")
    parser.add_argument("--ir", help="the compiler's IR of the same source, for the size "
                        "of each function's result")
    parser.add_argument("--as-written", action="store_true", help="translate each instruction "
                        "as it stands, without the rewrites for speed")
    parser.add_argument("--homes", action="store_true", help="write the memory homes' storage")
    parser.add_argument("--forms", action="store_true", help="print the accepted forms")
    parser.add_argument("--dump", action="append", default=[], choices=PASS_NAMES,
                        metavar="PASS", help="print each function's record after the pass "
                        f"PASS ({', '.join(PASS_NAMES)}); may be given again")
    args = parser.parse_args()
    other = "--homes" if args.homes else "--forms" if args.forms else None
    if other:
        for option, given in (("--dump", args.dump), ("--as-written", args.as_written)):
            if given:
                parser.error(f"{option}: {other} translates nothing")
    if args.homes and not args.output:
        parser.error("--homes: an output (-o) is needed")
    for name in args.dump:
        if args.as_written and name in SPEED_REWRITES:
            parser.error(f"--dump {name}: --as-written leaves that pass out")
    if args.forms:
        print("\n".join(sorted(FORMS)))
        return 0
    try:
        if args.homes:
            result, forms = homes_source(), set()
        else:
            if not args.input or not args.output:
                parser.error("an input and an output are needed")
            with open(args.input, encoding="utf-8") as f:
                result, forms = translate_file(f.read(), args.input, read_facts(args.ir),
                                               show_passes(args.dump), args.as_written)
    except TranslationError as err:
        print(f"msp430_to_8086: {err}", file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(result)
    if args.forms_used:
        with open(args.forms_used, "w", encoding="utf-8") as f:
            f.write("".join(form + "\n" for form in sorted(forms)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
