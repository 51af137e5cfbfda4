"""The translation of a file: parse, blocks, then the passes over each
function's record in their order, then the file's text.
"""

from .analysis import analyse_bp, analyse_flags, analyse_liveness, link_blocks
from .blocks import Function, build_blocks, describe, functions
from .emit import HEADER, emit
from .forms import TranslationError
from .homes import choose_homes
from .ir import Facts
from .parse import parse, referenced_labels
from .rewrites import Labels, fold_addresses, hoist_constants, return_early, rotate_loops

# The passes over a function, in order. The rewrites that change the blocks
# (rotate, early-return) are followed by all the analyses again. Those after
# them change instructions within their blocks, and only the flags, which
# emit reads, are analysed again after them: the liveness that constants
# reads still holds after homes and addresses (a folded address reads its
# registers where its sum read them), and no pass after constants reads it.
FUNCTION_PASSES = (
    ("rotate", rotate_loops),
    ("link", link_blocks),
    ("flags", analyse_flags),
    ("liveness", analyse_liveness),
    ("early-return", return_early),
    ("link", link_blocks),
    ("flags", analyse_flags),
    ("liveness", analyse_liveness),
    ("homes", choose_homes),
    ("addresses", fold_addresses),
    ("constants", hoist_constants),
    ("flags", analyse_flags),
    ("bp", analyse_bp),
    ("emit", emit),
)
PASS_NAMES = ("parse", "blocks") + tuple(dict.fromkeys(name for name, _ in FUNCTION_PASSES))
# The rewrites for speed. Code whose shape is the measure (the CPU kernels)
# is translated as written, without them: each instruction as it stands,
# each loop in its shape, each register in the program's home.
SPEED_REWRITES = frozenset({"rotate", "early-return", "homes", "addresses", "constants"})


def function_passes(as_written=False):
    """The passes over each function: all of them, or as written all but
    the rewrites for speed."""
    return tuple((name, run) for name, run in FUNCTION_PASSES
                 if not (as_written and name in SPEED_REWRITES))


def translate_file(text, path, facts=None, show=None, as_written=False):
    """The 8086 assembly of one file, and the forms it used. facts (from
    the IR, ir.Facts) gives each function's result in words (0 for none)
    and each callee's arguments; a function not in them is taken to return
    all four words and to take all four. show(name, describe), where
    given, is called after each pass with a function that describes the
    records as they stand (for --dump). as_written: without the rewrites
    for speed (function_passes)."""
    facts = facts or Facts({}, {})
    show = show or (lambda name, describe: None)
    statements = parse(text, path)
    show("parse", lambda: "\n".join(
        f"{number}: {kind} {value.text() if kind == 'ins' else value.strip()}"
        for kind, value, number in statements))
    units = functions(build_blocks(statements), path, facts, Labels(),
                      referenced_labels(statements))
    records = [u for u in units if isinstance(u, Function)]
    show("blocks", lambda: "\n".join(describe(f) for f in records))
    passes = function_passes(as_written)
    for f in records:
        for name, run in passes:
            run(f)
            show(name, lambda: describe(f))
    out = [HEADER]
    forms = set()
    for unit in units:
        if isinstance(unit, Function):
            out.extend(unit.lines)
            forms.update(i.form for b in unit.blocks for i in b.live_instructions())
        elif unit.instructions():
            line = unit.instructions()[0].line
            raise TranslationError(f"{path}:{line}: an instruction outside any function")
        else:
            out.extend(item for _, item in unit.items)
    return "\n".join(out) + "\n", forms
