#!/usr/bin/env python3
"""Translates MSP430 assembly files one after another in one process, as a
test would, in the order given or the reverse: each output must be what a
process of its own writes for that file (nothing of one translation may
reach the next).

Usage: translate_in_one_process.py forward|reverse OUTPUT_DIR INPUT.s...
                                   [--as-written INPUT.s...]
Each INPUT.s is translated with the IR INPUT.ll beside it, where there is
one, to OUTPUT_DIR/INPUT.8086.s (the input's file name); those after
--as-written without the rewrites for speed, as the translator's
--as-written does."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platforms", "dos", "toolchain"))
from translator.ir import read_facts  # noqa: E402
from translator.pipeline import translate_file  # noqa: E402

AS_WRITTEN = "--as-written"


def inputs_and_modes(args):
    """Each input with whether it is translated as written."""
    if AS_WRITTEN not in args:
        return [(path, False) for path in args]
    k = args.index(AS_WRITTEN)
    return [(path, False) for path in args[:k]] + [(path, True) for path in args[k + 1:]]


def main(order, output_dir, args):
    inputs = inputs_and_modes(args)
    for path, as_written in inputs if order == "forward" else reversed(inputs):
        ir = os.path.splitext(path)[0] + ".ll"
        with open(path, encoding="utf-8") as f:
            text, _ = translate_file(f.read(), path,
                                     read_facts(ir if os.path.exists(ir) else None),
                                     as_written=as_written)
        name = os.path.splitext(os.path.basename(path))[0] + ".8086.s"
        with open(os.path.join(output_dir, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[1] not in ("forward", "reverse"):
        sys.exit(__doc__.split("\n\n")[1])
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
