"""The analyses, each a pass over a function's record: the blocks' links,
which flags and registers later code reads, and what BP holds on entry to
each block; and the address patterns that the homes and the rewrites look
for.
"""

import re

from .emit import bp_need, emits_nothing, through_bp
from .forms import FORMS, SP, TranslationError

ALL_REGISTERS = frozenset(range(4, 16)) | {SP}
ARGUMENTS = frozenset(range(12, 16))
CALLEE_SAVED = frozenset(range(4, 11))


def link_blocks(f):
    """Each block's successors: the block of its jump's label and the next
    one, where it falls through. A block whose label's address is taken is
    reached from places that the links do not show."""
    blocks = f.blocks
    for b in blocks:
        b.successors = []
        if any(label in f.referenced for label in b.labels):
            b.pinned = True
    for i, b in enumerate(blocks):
        end = b.end
        if end is not None and end.operands and end.operands[0].mode in ("L", "I"):
            target = f.label_block.get(end.operands[0].expr)
            if target is not None:
                b.successors.append(target)
        if b.falls_through and i + 1 < len(blocks):
            b.successors.append(blocks[i + 1])


def analyse_flags(f):
    for b in f.blocks:
        analyse_block_flags(b, f.path)


def analyse_block_flags(block, path):
    """Which flags each instruction's later readers need, and CLRC-RRC pairs
    that are a logical shift."""
    ins_list = block.live_instructions()
    pending_clrc = None
    for ins in ins_list:
        if ins.op == "clrc":
            pending_clrc = ins
        elif ins.op == "rrc" and pending_clrc is not None:
            ins.as_shift = True
            pending_clrc.dead = True
            pending_clrc = None
        elif ins.reads() or ins.writes() or ins.op == "call":
            pending_clrc = None
    live = set()
    for ins in reversed(ins_list):
        ins.live_after = set(live)
        if ins.op == "call":
            if live:
                raise TranslationError(f"{path}:{ins.line}: flags read after a call")
            continue
        live -= ins.writes()
        live |= ins.reads()
    if live:
        line = ins_list[0].line if ins_list else 0
        raise TranslationError(f"{path}:{line}: flags read before any instruction sets them")


def register_uses(ins, result_words=4, argument_words=None):
    """The registers an instruction reads and writes; a return reads the
    function's result (result_words words from R12) and the registers that
    its caller keeps; a call reads the registers that its callee's arguments
    take, where argument_words (by callee, from the IR) says."""
    reads, writes = set(), set()
    for k, o in enumerate(ins.operands):
        is_destination = k == len(ins.operands) - 1 and ins.op not in ("push", "call", "br")
        if o.mode in ("X", "XS", "A", "BI"):
            reads.add(o.reg)
            if o.mode == "BI":
                reads.add(o.index)
            if o.mode == "A":
                writes.add(o.reg)
        elif o.mode in ("R", "SP"):
            if not is_destination:
                reads.add(o.reg)
            elif ins.op in ("mov", "clr", "pop"):
                writes.add(o.reg)
            elif ins.op in ("cmp", "bit", "tst"):
                reads.add(o.reg)
            else:
                reads.add(o.reg)
                writes.add(o.reg)
    if ins.op in ("push", "pop"):
        reads.add(SP)
        writes.add(SP)
    if ins.op == "call":
        words = 4
        if ins.operands[0].mode == "I" and argument_words is not None:
            words = argument_words.get(ins.operands[0].expr, 4)
        reads |= set(range(12, 12 + words))
        writes |= {11} | ARGUMENTS
    if ins.op == "ret":
        reads |= set(range(12, 12 + result_words)) | CALLEE_SAVED | {SP}
    return reads, writes


def analyse_liveness(f):
    """Which registers each instruction's later code reads, and each block's
    from its entry on."""
    blocks = f.blocks
    live_in = {id(b): set() for b in blocks}
    for _ in range(100):
        changed = False
        for b in reversed(blocks):
            live = set()
            for s in b.successors:
                live |= live_in[id(s)]
            end = b.end
            if end is not None and end.op == "br" and end.operands[0].mode != "I" or (
                    end is not None and end.operands and end.operands[0].mode in ("L", "I")
                    and end.op != "call" and end.operands[0].expr not in f.label_block):
                live = set(ALL_REGISTERS)
            for ins in reversed(b.live_instructions()):
                ins.live_registers = set(live)
                reads, writes = register_uses(ins, f.result_words, f.argument_words)
                live = (live - writes) | reads
            if live != live_in[id(b)]:
                live_in[id(b)] = live
                changed = True
        if not changed:
            for b in blocks:
                b.live_in = live_in[id(b)]
            return
    raise TranslationError("register liveness does not settle")


def address_patterns(block):
    """"mov A, X; [add #k, X;] add Y, X; op d(X)" with X dead after it: the
    address A + Y + k + d, which the 8086 can take as it stands, where the
    operation's form with that address (BI) is one that FORMS holds."""
    found = []
    ins_list = block.live_instructions()
    for i, first in enumerate(ins_list):
        if first.op != "mov" or first.byte or first.operands[0].mode not in ("R", "SP") or \
                not first.operands[1].is_register():
            continue
        a, x = first.operands[0].reg, first.operands[1].reg
        j, k = i + 1, 0
        if j < len(ins_list) and ins_list[j].op == "add" and not ins_list[j].byte and \
                ins_list[j].operands[0].mode == "I" and \
                re.fullmatch(r"-?\d+", ins_list[j].operands[0].expr) and \
                ins_list[j].operands[1].is_register() and ins_list[j].operands[1].reg == x:
            k = int(ins_list[j].operands[0].expr)
            j += 1
        if j + 1 >= len(ins_list):
            continue
        add, user = ins_list[j], ins_list[j + 1]
        if add.op != "add" or add.byte or not add.operands[0].is_register() or \
                not add.operands[1].is_register() or add.operands[1].reg != x:
            continue
        y = add.operands[0].reg
        if y in (x, a) or add.live_after or x in user.live_registers:
            continue
        at = [n for n, o in enumerate(user.operands)
              if o.reg == x or getattr(o, "index", None) == x]
        use = user.operands[at[0]] if len(at) == 1 else None
        if use is None or use.mode != "X" or not re.fullmatch(r"-?\d+", use.expr) or \
                user.form_with({at[0]: "BI"}) not in FORMS:
            continue
        found.append((ins_list[i:j + 1], use, a, y, k + int(use.expr)))
    return found


UNSET = object()


def bp_after(ins, bp, homes):
    """What BP holds after the instruction's 8086 code: what its last
    operand through BP needs, or nothing known once the register it mirrors
    is written (an autoincrement steps BP with it) or a call is made."""
    if emits_nothing(ins):
        return bp
    if ins.op == "call":
        return None
    for o in ins.operands:
        need = bp_need(o, homes)
        if need is not None:
            bp = need
    stepped = {o.reg for o in ins.operands if o.mode == "A"}
    return None if bp in register_uses(ins)[1] - stepped else bp


def bp_after_block(block, bp, homes):
    """What BP holds when the block leaves: its instructions in turn, and
    the load that the block makes before its end (hoist_bp_loads)."""
    def load(n):
        return n if through_bp(homes, n) else bp
    for ins in block.instructions():
        if ins is block.end and block.load_bp is not None:
            bp = load(block.load_bp)
        bp = bp_after(ins, bp, homes)
    if block.end is None and block.load_bp is not None:
        bp = load(block.load_bp)
    return bp


def analyse_bp(f):
    """What BP holds on entry to each block: the same on every way in, or
    nothing known. A loop that loads BP inside gets it loaded on the ways
    into it instead, so that each turn finds it loaded. A load that a round
    adds may let the next round hoist one loop further out, and each ends
    settled again; as each block's load is set at most once, the rounds
    end."""
    bp_in, bp_out, preds = settle_bp(f)
    while hoist_bp_loads(f.blocks, bp_in, bp_out, preds):
        bp_in, bp_out, preds = settle_bp(f)
    for b in f.blocks:
        b.bp_in = bp_in[id(b)]
        b.bp_out = bp_after_block(b, b.bp_in, f.homes)


def hoist_bp_loads(blocks, bp_in, bp_out, preds):
    """Where a block finds BP unknown on entry but every jump back into it
    leaves the same value, the ways in from before it load that value."""
    position = {id(b): k for k, b in enumerate(blocks)}
    hoisted = False
    for b in blocks:
        if b.pinned or bp_in[id(b)] is not None:
            continue
        back = [p for p in preds[id(b)] if position[id(p)] >= position[id(b)]]
        wanted = {bp_out[id(p)] for p in back}
        if len(wanted) != 1 or None in wanted:
            continue
        (value,) = wanted
        for p in preds[id(b)]:
            if p not in back and bp_out[id(p)] != value and p.load_bp is None:
                p.load_bp = value
                hoisted = True
    return hoisted


def settle_bp(f):
    """BP on entry to each block and when it leaves, to a fixed point: on
    entry the value that every predecessor leaves, or nothing known where
    they differ or the block is reached from outside."""
    blocks = f.blocks
    preds = {id(b): [] for b in blocks}
    for b in blocks:
        for s in b.successors:
            preds[id(s)].append(b)
    bp_in = {id(b): (None if b.pinned or not preds[id(b)] else UNSET) for b in blocks}
    bp_out = {}
    for _ in range(50):
        changed = False
        for b in blocks:
            if not b.pinned and preds[id(b)]:
                outs = [bp_out.get(id(p), UNSET) for p in preds[id(b)]]
                known = [o for o in outs if o is not UNSET]
                value = UNSET if not known else (known[0] if all(o == known[0] for o in known)
                                                 else None)
                if value != bp_in[id(b)]:
                    bp_in[id(b)] = value
                    changed = True
            start = None if bp_in[id(b)] is UNSET else bp_in[id(b)]
            out = bp_after_block(b, start, f.homes)
            if bp_out.get(id(b), UNSET) != out:
                bp_out[id(b)] = out
                changed = True
        if not changed:
            break
    else:
        raise TranslationError(f"{f.path}: what BP holds does not settle")
    return ({k: (None if v is UNSET else v) for k, v in bp_in.items()},
            {k: (None if v is UNSET else v) for k, v in bp_out.items()}, preds)
