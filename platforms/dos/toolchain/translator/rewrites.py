"""Rewrites of the MSP430 code before it is translated, for the speed of the
program's code other than the CPU kernels (which are translated as written,
without them, as their shape is what they measure): a loop's test moved to
its foot, a recursion's early return made before it saves registers, the
8086's base-plus-index addressing for an address built in a register, and a
loop's constants kept in registers that are free. (The homes that suit a
leaf function's use are chosen in homes.py.)"""

import re

from .analysis import CALLEE_SAVED, address_patterns, register_uses
from .blocks import Block
from .forms import (BYTE_HALVES, FORMS, INVERSE_JUMP, JUMP_READS, PAIR_BASES, PAIR_INDEXES, SP,
                    Instruction, Operand)
from .registers import home_register


class Labels:
    """The labels that the rewrites add to a file, numbered in the file's
    order by kind: .Lrotated_1, .Learly_1."""

    def __init__(self):
        self.counts = {}

    def new(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return f".L{kind}_{self.counts[kind]}"


def rotate_loops(f):
    """A loop whose head is only a test and a jump out ("L: cmp; jeq out;
    ...; jmp L; out:") repeats the test at its foot instead of jumping back
    to it, which saves a jump on every turn."""
    blocks, label_block = f.blocks, f.label_block
    for i, b in enumerate(blocks[:-1]):
        end = b.end
        if end is None or end.op != "jmp" or end.operands[0].expr not in label_block:
            continue
        head = label_block[end.operands[0].expr]
        body = head.instructions()
        if head is b or len(body) != 2 or body[0].op not in ("cmp", "tst", "bit"):
            continue
        test, jump = body
        if jump.op not in INVERSE_JUMP or jump.operands[0].expr not in blocks[i + 1].labels:
            continue
        after = blocks.index(head) + 1
        if after >= len(blocks) or not blocks[after].instructions():
            continue
        target = blocks[after]
        if not target.labels:
            label = f.labels.new("rotated")
            f.add_label(target, label)
            target.items.insert(0, ("line", label + ":"))
        copy_test = Instruction(test.mnemonic,
                                [o.text for o in test.operands], end.line)
        back = Instruction(INVERSE_JUMP[jump.op], [target.labels[0]], end.line)
        b.items[b.items.index(("ins", end))] = ("ins", copy_test)
        b.items.append(("ins", back))
        b.end = back
        b.falls_through = True


SIMPLE_OPS = {"mov", "clr", "cmp", "tst", "bit", "add", "sub", "and", "xor", "bis", "bic",
              "inc", "incd"}


def return_early(f):
    """A recursive function whose entry saves registers and then, after a
    few register operations, may jump straight to the restores and the
    return (a test such as "if (n <= 2) return 1") makes that test first,
    on copies in free registers, and saves the registers only on the way
    that needs them: half of such a recursion's calls take the short way.
    It serves recursions of that shape in the code translated for speed;
    the CPU kernels' fib, translated as written, keeps its entry."""
    blocks, entry = f.blocks, f.blocks[0]
    ins = entry.instructions()
    pushes = 0
    while pushes < len(ins) and ins[pushes].op == "push" and \
            ins[pushes].operands[0].mode == "R" and ins[pushes].operands[0].reg in CALLEE_SAVED:
        pushes += 1
    jump, body = ins[-1] if ins else None, ins[pushes:-1]
    if not pushes or jump is not entry.end or jump.op not in JUMP_READS or \
            len(body) > 4 or not any(i.op == "call" and i.operands[0].expr == f.name
                                     for b in blocks for i in b.instructions()):
        return
    target = f.label_block.get(jump.operands[0].expr)
    restores = target.instructions() if target else []
    saved = [i.operands[0].reg for i in ins[:pushes]]
    if [(i.op, i.operands[0].reg) for i in restores[:-1]] != \
            [("pop", r) for r in reversed(saved)] or restores[-1].op != "ret" or \
            any(i.op not in SIMPLE_OPS or i.byte or
                any(o.mode not in ("R", "I") for o in i.operands) for i in body):
        return
    written = []
    for i in body:
        for r in register_uses(i)[1]:
            if r not in written:
                written.append(r)
    used = {r for i in body for r in register_uses(i)[0] | register_uses(i)[1]}
    temps = [n for n in (13, 14, 15, 11, 12) if n not in used and
             n not in entry.live_in and home_register(f.homes, n)][:len(written)]
    if len(temps) < len(written):
        return
    copies = dict(zip(written, temps))
    label = f.labels.new("early")
    rewritten = renamed(body, copies)
    quick = Instruction(jump.op, [label], jump.line)
    slow = Block(pinned=False)
    k = entry.items.index(("ins", ins[0]))
    slow.items = entry.items[k:-1]
    entry.items = entry.items[:k] + [("ins", i) for i in rewritten] + [("ins", quick)]
    entry.end = quick
    back = Block(pinned=False)
    back.items = [("line", label + ":")] + [
        ("ins", Instruction("mov", [f"r{copies[r]}", f"r{r}"], jump.line))
        for r in written if r in target.live_in]
    back.end = Instruction("ret", [], jump.line)
    back.items.append(("ins", back.end))
    back.falls_through = False
    f.add_label(back, label)
    # The short way goes right after the restores, whose return nothing
    # falls through: the blocks after them may be the function's end and,
    # in a file's last function, its data and other sections.
    blocks[1:1] = [slow]
    blocks.insert(blocks.index(target) + 1, back)


def renamed(body, copies):
    """The instructions again, each register that copies maps taken as its
    copy from the first write on (a first write that also reads starts from
    the register's value)."""
    out, started = [], set()
    for ins in body:
        reads, writes = register_uses(ins)
        for r in sorted(writes & reads - started):
            if r in copies:
                out.append(Instruction("mov", [f"r{r}", f"r{copies[r]}"], ins.line))
                started.add(r)
        texts = [f"r{copies[o.reg]}" if o.mode == "R" and o.reg in started else o.text
                 for o in ins.operands]
        for k, o in enumerate(ins.operands):
            if o.mode == "R" and o.reg in writes and o.reg in copies and \
                    k == len(ins.operands) - 1:
                texts[k] = f"r{copies[o.reg]}"
        out.append(Instruction(ins.mnemonic, texts, ins.line))
        started |= writes & set(copies)
    return out


def fold_addresses(f):
    for b in f.blocks:
        fold_block_addresses(b, f.homes)


def fold_block_addresses(block, homes):
    for dead, operand, a, y, disp in address_patterns(block):
        pair = pair_for(homes, a, y)
        if pair is None:
            continue
        for ins in dead:
            ins.dead = True
        operand.fold(pair[0], pair[1], str(disp))


def pair_for(homes, a, y):
    """The base and the index (as registers) for the address a + y, or None
    when the homes do not make an 8086 base-plus-index pair."""
    def role(n):
        if n == SP:
            return "base"
        reg = home_register(homes, n)
        return "base" if reg in PAIR_BASES else "index" if reg in PAIR_INDEXES else None
    if role(a) == "base" and role(y) == "index":
        return a, y
    if role(y) == "base" and role(a) == "index" and y != SP:
        return y, a
    return None


def hoist_constants(f):
    """A loop of one block (as a rotated loop is) that compares with a word
    constant beyond a byte, or stores a byte constant, gets the constant in
    a register that nothing in or after the loop reads, where FORMS holds
    the instruction's form with that register: the loop's instructions are
    shorter, and an 8088 fetches every byte."""
    blocks, homes = f.blocks, f.homes
    for i, b in enumerate(blocks[1:], 1):
        head = blocks[i - 1]
        if b not in b.successors or not head.falls_through or b.pinned or \
                any(b in other.successors for other in blocks if other not in (b, head)):
            continue
        body = b.live_instructions()
        # Any register that is dead all through the loop and its head will
        # do: a callee-saved one too, as a return reads it only after the
        # function has put it back.
        free = [n for n in (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4)
                if free_in(homes, n, body + head.live_instructions())]
        loads = []
        # Comparisons first: a register saves two bytes there, one in a store.
        for ins in sorted(body, key=lambda i: i.op != "cmp"):
            src = ins.operands[0] if ins.operands else None
            if src is None or src.mode != "I" or not re.fullmatch(r"-?\d+", src.expr):
                continue
            value = int(src.expr)
            worth = ((ins.byte and ins.op == "mov" and ins.operands[1].mode != "R") or (
                not ins.byte and ins.op == "cmp" and not -128 <= value <= 127)) and \
                ins.form_with({0: "R"}) in FORMS
            reg = next((n for n in free if not ins.byte or home_register(homes, n) in BYTE_HALVES),
                       None)
            if not worth or reg is None:
                continue
            free.remove(reg)
            loads.append(Instruction("mov", [f"#{value}", f"r{reg}"], ins.line))
            ins.operands[0] = Operand(f"r{reg}")
        first = next(k for k, (kind, _) in enumerate(head.items) if kind == "ins") \
            if head.instructions() else len(head.items)
        for load in reversed(loads):
            head.items.insert(first, ("ins", load))


def free_in(homes, n, instructions):
    """Rn is an 8086 register here that none of these instructions reads or
    writes, by an operand or as a call does (its arguments, R11-R15), and
    that is dead all through them."""
    if home_register(homes, n) is None:
        return False
    return all(ins.live_registers is not None and n not in ins.live_registers and
               not any(n in used for used in register_uses(ins)) for ins in instructions)
