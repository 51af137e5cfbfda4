#!/usr/bin/env python3
"""Translates the MSP430 assembly that clang writes into 8086 assembly.

The DOS executable is C++ compiled for clang's MSP430 target, whose data
model is the DOS small model (16-bit int and pointers), and then turned
into 8086 code here, one instruction at a time, for GNU as with `.code16`
and `.arch i8086`. Each of the target's registers R4-R15 has one home for
the whole program (registers.h beside this file): an 8086 register or a
word of memory. AX and BP are the translator's own: AX carries a value
between two memory operands and bytes through AL; BP reaches memory through
a home that cannot address it, or mirrors SP for the frame's slots. What BP
holds is followed from block to block, so that a loop does not reload it.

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

Usage:
  msp430_to_8086.py INPUT.s -o OUTPUT.s [--ir INPUT.ll] [--forms-used FILE] [--as-written]
  msp430_to_8086.py --homes -o OUTPUT.s     (the memory homes' storage)
  msp430_to_8086.py --forms                 (the accepted forms)
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REGISTERS_H = os.path.join(HERE, "registers.h")

BASE_REGISTERS = ("bx", "si", "di", "bp")
BYTE_HALVES = {"ax": ("al", "ah"), "bx": ("bl", "bh"), "cx": ("cl", "ch"), "dx": ("dl", "dh")}
SP, SR = 1, 2
# What every 8086 assembly file of the build starts with: 16-bit code, and
# GNU as refusing any instruction that the 8086 lacks.
HEADER = "\t.code16\n\t.arch i8086"

# Every form the translator accepts: the mnemonic (.b for bytes) and the
# modes of its operands. R a register, SP the stack pointer, SR the status
# register, I immediate, M absolute (&address), X indexed x(Rn), XS indexed
# on the stack pointer, A autoincrement @Rn+, L a label.
FORMS = frozenset(
    form.strip()
    for form in """
    add A,R | add I,M | add I,R | add I,SP | add I,X | add M,R | add R,R | add R,X | add X,R
    add X,X | add XS,R
    add.b I,R | add.b R,R | add.b X,R | add.b XS,R
    and I,R | and R,R | and R,X | and X,R | and XS,R | and.b I,R | and.b M,R
    bic R,R | bic SR,R | bic.b R,R
    bis I,R | bis I,X | bis R,R | bis X,R | bis XS,R | bis.b I,R | bis.b M,R | bis.b R,R
    bit I,R | bit I,XS | bit.b I,X | bit.b I,XS
    br I | br X | call I | call R
    clr M | clr R | clr X | clr XS | clr.b M | clr.b R | clr.b X | clr.b XS | clrc
    cmp I,M | cmp I,R | cmp I,X | cmp I,XS | cmp M,R | cmp R,R | cmp R,X | cmp X,R | cmp X,X
    cmp XS,R
    cmp.b I,M | cmp.b I,R | cmp.b I,X | cmp.b I,XS | cmp.b R,R | cmp.b R,X
    inc M | inc R | inc X | inc XS | inc.b R | inc.b XS | incd R | inv R | inv.b R
    jeq L | jge L | jhs L | jl L | jlo L | jmp L | jne L
    mov A,R | mov I,M | mov I,R | mov I,X | mov I,XS | mov M,M | mov M,R | mov R,M
    mov R,R | mov R,X | mov R,XS | mov SP,R | mov SR,R | mov SR,XS | mov X,R | mov X,X
    mov XS,M | mov XS,R | mov XS,X | mov XS,XS
    mov.b A,R | mov.b I,M | mov.b I,R | mov.b I,X | mov.b I,XS | mov.b M,R | mov.b R,M
    mov.b R,R | mov.b R,X | mov.b R,XS | mov.b X,R | mov.b X,X | mov.b X,XS | mov.b XS,R
    clr.b BI | mov R,BI | mov.b I,BI | mov.b R,BI | mov.b X,BI | tst.b BI
    pop R | push R | ret | rra R | rra.b R | rrc R | rrc.b R
    sub I,R | sub I,SP | sub R,R | sub XS,R | sub.b I,R | sub.b R,R
    swpb R | sxt R | tst M | tst R | tst.b M | tst.b R | tst.b X | tst.b XS
    xor A,R | xor I,R | xor M,R | xor R,R
    """.replace("\n", "|").split("|")
    if form.strip()
)

# The flags each instruction sets (all four, the carry alone, or none) and
# the conditional jumps with the flags they read.
SETS_ALL = {"add", "sub", "cmp", "and", "bit", "xor", "rra", "rrc", "sxt", "tst",
            "inc", "incd", "dec", "decd", "inv", "rla"}
SETS_CARRY = {"clrc", "setc"}
JUMP_READS = {"jeq": "Z", "jne": "Z", "jhs": "C", "jlo": "C", "jge": "NV", "jl": "NV", "jn": "N"}
JUMP_ALIASES = {"jz": "jeq", "jnz": "jne", "jc": "jhs", "jnc": "jlo"}
ALU = {"add": "add", "sub": "sub", "cmp": "cmp", "and": "and", "bit": "test", "xor": "xor",
       "bis": "or", "bic": "and"}
# One-operand forms that are two-operand ones with a constant.
WITH_CONSTANT = {"inc": ("add", "1"), "incd": ("add", "2"), "dec": ("sub", "1"),
                 "decd": ("sub", "2"), "inv": ("xor", "-1")}
DROPPED_DIRECTIVES = (".addrsig", ".addrsig_sym")
PASSED_DIRECTIVES = (".text", ".data", ".bss", ".section", ".globl", ".weak", ".p2align",
                     ".type", ".size", ".short", ".long", ".quad", ".byte", ".zero",
                     ".ascii", ".asciz", ".file", ".ident", ".local", ".comm", ".set")

# How the 8086's carry stands for the MSP430's after the last flag setter:
# the same, the inverse (a borrow), "not zero" (the MSP430 sets C = !Z after
# AND, BIT, XOR and SXT), or known clear (after CLRC).
DIRECT, INVERTED, NOT_ZERO, CLEAR = "direct", "inverted", "not zero", "clear"


class TranslationError(Exception):
    pass


def read_homes(path=REGISTERS_H):
    homes = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"#define R(\d+)_HOME\s+(\S+)", line)
            if m:
                homes[int(m.group(1))] = m.group(2)
    if sorted(homes) != list(range(4, 16)):
        raise TranslationError(f"{path}: a home for each of R4-R15 is needed")
    return homes


HOMES = read_homes()
# The homes in force for the function being translated: HOMES, or a
# permutation of them inside a leaf function (choose_leaf_homes).
active_homes = HOMES


def home_register(n):
    """The 8086 register that is Rn's home, or None for a memory home."""
    home = active_homes[n]
    return home[1:] if home.startswith("%") else None


# ---------------------------------------------------------------- parsing

def strip_comment(line):
    out, quoted, escaped = [], False, False
    for ch in line:
        if quoted:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                quoted = False
        elif ch == ";":
            break
        elif ch == '"':
            quoted = True
        out.append(ch)
    return "".join(out).strip()


def split_operands(text, brackets="()"):
    """The parts of a list separated by commas outside any brackets; the
    list ends at a closing bracket that no opening one matched."""
    opening, closing = brackets[::2], brackets[1::2]
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch in opening:
            depth += 1
        elif ch in closing:
            depth -= 1
            if depth < 0:
                break
        if ch == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current.strip())
    return parts


class Operand:
    """An MSP430 operand: mode (as in FORMS), register number, expression."""

    def __init__(self, text):
        self.text = text
        self.reg = None
        self.expr = None
        if m := re.fullmatch(r"r(\d+)", text):
            self.reg = int(m.group(1))
            self.mode = {SP: "SP", SR: "SR"}.get(self.reg, "R")
        elif text.startswith("#"):
            self.mode, self.expr = "I", text[1:]
        elif text.startswith("&"):
            self.mode, self.expr = "M", text[1:]
        elif m := re.fullmatch(r"@r(\d+)\+", text):
            self.mode, self.reg, self.expr = "A", int(m.group(1)), "0"
        elif m := re.fullmatch(r"@r(\d+)", text):
            self.mode, self.reg, self.expr = "X", int(m.group(1)), "0"
        elif m := re.fullmatch(r"(.+)\(r(\d+)\)", text):
            self.expr, self.reg = m.group(1), int(m.group(2))
            self.mode = "XS" if self.reg == SP else "X"
        else:
            self.mode, self.expr = "L", text
        if self.reg is not None and self.reg in (0, 3) or (
                self.mode in ("X", "A") and self.reg == SR):
            raise TranslationError(f"operand {text}: register r{self.reg} as such is not handled")

    def is_register(self):
        return self.mode == "R"

    def fold(self, base, index, disp):
        """Makes this indexed operand disp(base + index): the 8086's
        base-plus-index addressing, which the MSP430 lacks."""
        self.mode, self.reg, self.index, self.expr = "BI", base, index, disp
        self.text = f"{disp}(r{base}+r{index})"


class Instruction:
    def __init__(self, mnemonic, operands, line):
        self.line = line
        self.byte = mnemonic.endswith(".b")
        base = mnemonic[:-2] if mnemonic.endswith((".b", ".w")) else mnemonic
        self.op = JUMP_ALIASES.get(base, base)
        self.operands = [Operand(o) for o in operands]
        self.form = (self.op + (".b" if self.byte else "") + " " +
                     ",".join(o.mode for o in self.operands)).strip()
        # Filled by the block analysis.
        self.live_after = set()
        self.as_shift = False  # an RRC after CLRC: a logical shift
        self.dead = False      # a CLRC that such a shift makes needless
        self.live_registers = None  # the registers read later (liveness)

    def reads(self):
        if self.op in JUMP_READS:
            return set(JUMP_READS[self.op])
        if self.op == "rrc" and not self.as_shift:
            return {"C"}
        if any(o.mode == "SR" for o in self.operands):
            return {"C", "Z", "N", "V"}
        return set()

    def writes(self):
        if self.op in SETS_ALL:
            return {"C", "Z", "N", "V"}
        if self.op in SETS_CARRY:
            return {"C"}
        return set()

    def ends_block(self):
        return self.op in JUMP_READS or self.op in ("jmp", "br", "ret")


# ---------------------------------------------------------------- 8086 operands

class Loc:
    """A translated operand: an 8086 register, memory, or an immediate."""

    def __init__(self, kind, text, reg=None):
        self.kind = kind      # "reg", "mem" or "imm"
        self.text = text      # as a word operand
        self.reg = reg        # the 8086 register, for "reg"

    def byte(self):
        """As a byte operand, or None where the register has no byte half."""
        if self.kind == "reg":
            halves = BYTE_HALVES.get(self.reg)
            return "%" + halves[0] if halves else None
        return self.text

    def high_byte(self):
        if self.kind == "reg":
            return "%" + BYTE_HALVES[self.reg][1]
        return self.text + "+1"


AX = Loc("reg", "%ax", reg="ax")


def home_loc(n):
    if n == SP:
        return Loc("reg", "%sp", reg="sp")
    reg = home_register(n)
    if reg:
        return Loc("reg", "%" + reg, reg=reg)
    return Loc("mem", active_homes[n])


class Emitter:
    """Emits one block's 8086 code and follows what BP holds and how the
    flags stand."""

    def __init__(self, bp):
        self.lines = []
        self.bp = bp           # None, SP (BP = SP), or n (BP = Rn)
        self.carry = None
        self.overflow_valid = False
        self.sign_zero_valid = False

    def emit(self, text):
        self.lines.append("\t" + text)

    # What BP must hold to reach this operand, if anything.
    @staticmethod
    def bp_need(op):
        if op.mode == "BI":
            return SP if op.reg == SP else None
        if op.mode in ("X", "XS", "A"):
            if op.reg == SP:
                return SP
            if home_register(op.reg) not in BASE_REGISTERS:
                return op.reg
        return None

    def base(self, n):
        """The register to address through Rn with, loading BP if need be."""
        if n != SP and home_register(n) in BASE_REGISTERS:
            return home_register(n)
        if self.bp != n:
            self.emit(f"movw {'%sp' if n == SP else active_homes[n]}, %bp")
            self.bp = n
        return "bp"

    def loc(self, op):
        if op.mode in ("R", "SP"):
            return home_loc(op.reg)
        if op.mode == "I":
            return Loc("imm", "$" + op.expr)
        if op.mode == "M":
            return Loc("mem", op.expr)
        if op.mode in ("X", "XS", "A"):
            base = self.base(op.reg)
            disp = "" if op.expr == "0" else op.expr
            return Loc("mem", f"{disp}(%{base})")
        if op.mode == "BI":
            base = self.base(SP) if op.reg == SP else home_register(op.reg)
            disp = "" if op.expr == "0" else op.expr
            return Loc("mem", f"{disp}(%{base},%{home_register(op.index)})")
        raise TranslationError(f"operand {op.text} cannot be translated here")

    def wrote(self, n):
        """Rn (or SP) has a new value: BP no longer mirrors it."""
        if self.bp == n:
            self.bp = None

    def source_and_destination(self, src, dst, byte):
        """The two operands, with the source moved into AX (or AL) where the
        8086 cannot take both as they are."""
        s = self.source(src)
        need = self.bp_need(dst)
        if s.kind == "mem" and "%bp" in s.text and need is not None and need != self.bp:
            s = self.into_ax(s, byte)
        d = self.loc(dst)
        if s.kind == "mem" and d.kind == "mem":
            s = self.into_ax(s, byte)
        return s, d

    def source(self, op):
        if op.mode == "SR":
            self.status_into_ax()
            return AX
        return self.loc(op)

    def into_ax(self, s, byte):
        if byte:
            self.emit(f"movb {s.byte()}, %al")
        else:
            self.emit(f"movw {s.text}, %ax")
        return AX

    # The MSP430's status register (C bit 0, Z bit 1, N bit 2, V bit 8) as
    # the flags stand now, into AX; the flags themselves are kept. V is there
    # only where the 8086's overflow stands for the MSP430's, else 0: the
    # compiler reads the register for a carry or a zero and masks the rest.
    def status_into_ax(self):
        if self.carry is None or not self.sign_zero_valid:
            raise TranslationError("the status register is read with no flags set before")
        carry_set_jump = {DIRECT: "jnc", CLEAR: "jnc", INVERTED: "jc", NOT_ZERO: "jz"}[self.carry]
        tests = [("jnz", "$2"), (carry_set_jump, "$1"), ("jns", "$4")]
        if self.overflow_valid:
            tests.append(("jno", "$0x100"))
        self.emit("pushf")
        self.emit("movw $0, %ax")
        for skip, bit in tests:
            self.emit(f"{skip} 1f")
            self.emit(f"orw {bit}, %ax")
            self.emit("1:\tpopf")
            self.emit("pushf")
        self.lines.pop()  # the last pushf

    def set_flags(self, carry, overflow_valid=True, sign_zero_valid=True):
        self.carry = carry
        self.overflow_valid = overflow_valid
        self.sign_zero_valid = sign_zero_valid

    def lose_flags(self):
        self.set_flags(None, False, False)


# ---------------------------------------------------------------- instructions

def flags_live(ins):
    return bool(ins.live_after)


def keeping_flags(e, ins, body):
    """Runs body, saving the flags around it when a later reader needs them."""
    if flags_live(ins):
        e.emit("pushf")
        body()
        e.emit("popf")
    else:
        body()


def translate_mov(e, ins):
    src, dst = ins.operands
    if ins.byte:
        return translate_byte(e, ins, "mov", src, dst)
    s, d = e.source_and_destination(src, dst, False)
    e.emit(f"movw {s.text}, {d.text}")
    finish_autoincrement(e, ins, src)
    if dst.is_register():
        e.wrote(dst.reg)


def finish_autoincrement(e, ins, src):
    if src.mode != "A":
        return
    n = src.reg
    step = 1 if ins.byte else 2
    if ins.operands[1].is_register() and ins.operands[1].reg == n:
        raise TranslationError("an autoincrement into its own register is not handled")
    reg = home_register(n)
    if reg in BASE_REGISTERS:
        # LEA leaves the flags alone, INC is quicker where no one reads them.
        if flags_live(ins):
            e.emit(f"lea {step}(%{reg}), %{reg}")
        else:
            e.emit(f"incw %{reg}")
            if step == 2:
                e.emit(f"incw %{reg}")
        return
    # BP holds Rn: step it and put it back home, without touching the flags.
    e.base(n)
    e.emit(f"lea {step}(%bp), %bp")
    e.emit(f"movw %bp, {active_homes[n]}")


def translate_byte(e, ins, op, src, dst):
    """A byte operation: the MSP430 clears the high byte of a register it
    writes a byte to."""
    writes = op not in ("cmp", "bit")
    if op == "mov" and dst.is_register():
        return move_byte_into_register(e, ins, src, dst)
    s = e.source(src)
    if s.kind != "imm" and s.byte() is None:
        s = e.into_ax(Loc("reg", s.text, reg=s.reg), False) if s.kind == "reg" else s
    need = e.bp_need(dst)
    if s.kind == "mem" and "%bp" in s.text and need is not None and need != e.bp:
        s = e.into_ax(s, True)
    d = e.loc(dst)
    via_ax = d.kind == "reg" and d.byte() is None
    if via_ax:
        same = src.is_register() and src.reg == dst.reg
        if s is AX and not same:
            raise TranslationError("a byte operation between two registers without byte halves")
        if op != "mov" and not same:
            e.emit(f"movw {d.text}, %ax")
        target = AX
    else:
        target = d
    if s.kind == "mem" and target.kind == "mem":
        s = e.into_ax(s, True)
    s_text = s.byte() if s.kind != "imm" else s.text
    if op == "mov":
        e.emit(f"movb {s_text}, {target.byte()}")
    elif op == "bic":
        bic(e, ins, s, s_text, target.byte(), "b")
    else:
        body = lambda: e.emit(f"{ALU[op]}b {s_text}, {target.byte()}")
        keeping_flags(e, ins, body) if op == "bis" else body()
    if writes and dst.is_register():
        e.emit(f"movb $0, {target.high_byte()}")
        if via_ax:
            e.emit(f"movw %ax, {d.text}")
        e.wrote(dst.reg)
    finish_autoincrement(e, ins, src)
    if op in ALU and op not in ("bis", "bic"):
        set_alu_flags(e, op)


def move_byte_into_register(e, ins, src, dst):
    """A byte into a register: the byte, zero-extended."""
    s = e.source(src)
    d = home_loc(dst.reg)
    s_text = s.text if s.kind == "imm" else s.byte()
    if d.kind == "reg" and d.byte() is not None and s_text is not None:
        e.emit(f"movb {s_text}, {d.byte()}")
        e.emit(f"movb $0, {d.high_byte()}")
    else:
        if s_text is None:
            e.emit(f"movw {s.text}, %ax")
        else:
            e.emit(f"movb {s_text}, %al")
        e.emit("movb $0, %ah")
        e.emit(f"movw %ax, {d.text}")
    finish_autoincrement(e, ins, src)
    e.wrote(dst.reg)


def bic(e, ins, s, s_text, d_text, size):
    """d &= ~s, which leaves the flags alone on the MSP430."""
    def body():
        if s.kind == "imm":
            e.emit(f"and{size} $~({s_text[1:]}), {d_text}")
        else:
            if s is not AX:
                e.emit(f"mov{size} {s_text}, %{'al' if size == 'b' else 'ax'}")
            e.emit(f"not{size} %{'al' if size == 'b' else 'ax'}")
            e.emit(f"and{size} %{'al' if size == 'b' else 'ax'}, {d_text}")
    if size == "b" and s.kind != "imm" and "%al" in d_text:
        raise TranslationError("a byte BIC into a register without a byte half")
    keeping_flags(e, ins, body)


def set_alu_flags(e, op):
    if op in ("sub", "cmp"):
        e.set_flags(INVERTED)
    elif op == "add":
        e.set_flags(DIRECT)
    elif op in ("and", "bit"):
        e.set_flags(NOT_ZERO)
    elif op == "xor":
        # The MSP430 sets V when both operands are negative; the 8086 never.
        e.set_flags(NOT_ZERO, overflow_valid=False)


def translate_alu(e, ins, op=None, src=None, dst=None):
    op = op or ins.op
    if src is None:
        src, dst = ins.operands
    if ins.byte:
        return translate_byte(e, ins, op, src, dst)
    s, d = e.source_and_destination(src, dst, False)
    if op == "bic":
        bic(e, ins, s, s.text, d.text, "w")
    elif op == "bis":
        keeping_flags(e, ins, lambda: e.emit(f"orw {s.text}, {d.text}"))
    elif op in ("add", "sub") and s.text in ("$1", "$-1") and "C" not in ins.live_after:
        # INC and DEC leave the carry alone, which no one reads here.
        step = "inc" if (op == "add") == (s.text == "$1") else "dec"
        e.emit(f"{step}w {d.text}")
    elif op in ("add", "sub") and s.text in ("$2", "$-2") and d.kind == "reg" and \
            not ins.live_after:
        # Two of them are a byte shorter than adding 2, where no flag is read.
        step = "inc" if (op == "add") == (s.text == "$2") else "dec"
        e.emit(f"{step}w {d.text}")
        e.emit(f"{step}w {d.text}")
    else:
        e.emit(f"{ALU[op]}w {s.text}, {d.text}")
    finish_autoincrement(e, ins, src)
    if op not in ("cmp", "bit") and dst.mode in ("R", "SP"):
        e.wrote(dst.reg)
    if op not in ("bis", "bic"):
        set_alu_flags(e, op)


def translate_one_operand(e, ins):
    op = ins.op
    (dst,) = ins.operands
    if op in WITH_CONSTANT:
        alu, value = WITH_CONSTANT[op]
        constant = Operand("#" + value)
        if op == "inv" and not flags_live(ins) and not ins.byte:
            d = e.loc(dst)
            e.emit(f"notw {d.text}")
            e.wrote(dst.reg)
            e.lose_flags()
            return
        return translate_alu(e, ins, alu, constant, dst)
    if op == "clr":
        d = e.loc(dst)
        if d.kind == "reg" and not flags_live(ins):
            e.emit(f"xorw {d.text}, {d.text}")
            e.wrote(dst.reg)
            e.lose_flags()
            return
        move = Instruction("mov" + (".b" if ins.byte else ""), ["#0", "r4"], ins.line)
        move.operands[1] = dst
        return translate_mov(e, move)
    if op == "tst":
        d = e.loc(dst)
        size = "b" if ins.byte else "w"
        text = d.byte() if ins.byte else d.text
        if d.kind == "reg" and text:
            e.emit(f"test{size} {text}, {text}")
        elif d.kind == "reg":
            e.emit(f"movw {d.text}, %ax")
            e.emit("testb %al, %al")
        else:
            e.emit(f"cmp{size} $0, {text}")
        # The MSP430's TST is CMP #0: its carry is always set, the 8086's
        # borrow always clear.
        e.set_flags(INVERTED)
        return
    if op in ("rra", "rla", "rrc") and ins.byte:
        return shift_byte(e, ins, dst)
    if op in ("rra", "rla"):
        d = e.loc(dst)
        e.emit(f"{'sarw' if op == 'rra' else 'shlw'} $1, {d.text}")
        e.wrote(dst.reg)
        e.set_flags(DIRECT)
        return
    if op == "rrc":
        return translate_rrc(e, ins, dst)
    if op == "swpb":
        d = e.loc(dst)
        if d.kind == "reg" and d.reg in BYTE_HALVES:
            low, high = BYTE_HALVES[d.reg]
            e.emit(f"xchgb %{high}, %{low}")
        else:
            e.emit(f"movw {d.text}, %ax")
            e.emit("xchgb %ah, %al")
            e.emit(f"movw %ax, {d.text}")
        e.wrote(dst.reg)
        return
    if op == "sxt":
        d = e.loc(dst)
        e.emit(f"movw {d.text}, %ax" if d.byte() is None else f"movb {d.byte()}, %al")
        e.emit("cbw")
        if flags_live(ins):
            e.emit("testw %ax, %ax")
        e.emit(f"movw %ax, {d.text}")
        e.wrote(dst.reg)
        e.set_flags(NOT_ZERO)
        return
    if op == "push":
        s = e.loc(dst)
        if s.kind == "imm":
            e.emit(f"movw {s.text}, %ax")
            s = AX
        e.emit(f"pushw {s.text}")
        e.wrote(SP)
        return
    if op == "pop":
        d = e.loc(dst)
        e.emit(f"popw {d.text}")
        e.wrote(SP)
        e.wrote(dst.reg)
        return
    raise TranslationError(f"{op} is not handled")


def shift_byte(e, ins, dst):
    """A byte shifted by one: in a register, its low byte, and the high byte
    cleared as every byte operation into a register does."""
    d = e.loc(dst)
    via_ax = d.kind == "reg" and d.byte() is None
    if via_ax:
        e.emit(f"movw {d.text}, %ax")
    target = AX.byte() if via_ax else d.byte()
    if ins.op == "rrc" and not ins.as_shift:
        if e.carry == INVERTED:
            e.emit("cmc")
        elif e.carry not in (DIRECT, CLEAR):
            raise TranslationError("RRC of a carry that is not known here")
        if ins.live_after & {"Z", "N"}:
            raise TranslationError("a byte RRC whose sign or zero is read")
        e.emit(f"rcrb $1, {target}")
        flags = dict(carry=DIRECT, overflow_valid=False, sign_zero_valid=False)
    else:
        mnemonic = {"rra": "sarb", "rla": "shlb", "rrc": "shrb"}[ins.op]
        e.emit(f"{mnemonic} $1, {target}")
        flags = dict(carry=DIRECT, overflow_valid=ins.op != "rrc")
    if dst.is_register():
        e.emit(f"movb $0, {AX.high_byte() if via_ax else d.high_byte()}")
        if via_ax:
            e.emit(f"movw %ax, {d.text}")
        e.wrote(dst.reg)
    e.set_flags(**flags)


def translate_rrc(e, ins, dst):
    d = e.loc(dst)
    if ins.as_shift:
        e.emit(f"shrw $1, {d.text}")
        e.wrote(dst.reg)
        # V after RRC is not the 8086's.
        e.set_flags(DIRECT, overflow_valid=False)
        return
    if e.carry == INVERTED:
        e.emit("cmc")
    elif e.carry not in (DIRECT, CLEAR):
        raise TranslationError("RRC of a carry that is not known here")
    e.emit(f"rcrw $1, {d.text}")
    e.wrote(dst.reg)
    if ins.live_after & {"Z", "N"}:
        if "C" in ins.live_after:
            raise TranslationError("RRC whose carry and sign or zero are both read")
        e.emit(f"testw {d.text}, {d.text}" if d.kind == "reg" else f"cmpw $0, {d.text}")
        e.set_flags(None, overflow_valid=False)
        return
    e.set_flags(DIRECT, overflow_valid=False, sign_zero_valid=False)


def translate_jump(e, ins):
    (target,) = ins.operands
    label = target.expr
    op = ins.op
    if op == "jmp":
        e.emit(f"jmp {label}")
        return
    needs = JUMP_READS[op]
    if e.carry is None and not (needs == "Z" and e.sign_zero_valid):
        raise TranslationError(f"{op} with no flags set before it in its block")
    if ("N" in needs or "Z" in needs) and not e.sign_zero_valid:
        raise TranslationError(f"{op} after a flag setter that leaves N and Z undefined")
    if "V" in needs and not e.overflow_valid:
        raise TranslationError(f"{op} reads an overflow flag the 8086 does not match here")
    if op in ("jhs", "jlo"):
        taken_when_set = op == "jhs"
        x86 = {DIRECT: ("jc", "jnc"), CLEAR: ("jc", "jnc"), INVERTED: ("jnc", "jc"),
               NOT_ZERO: ("jnz", "jz")}[e.carry]
        e.emit(f"{x86[0] if taken_when_set else x86[1]} {label}")
        return
    e.emit(f"{ {'jeq': 'je', 'jne': 'jne', 'jge': 'jge', 'jl': 'jl', 'jn': 'js'}[op]} {label}")


def translate_call(e, ins):
    (target,) = ins.operands
    if target.mode == "I":
        e.emit(f"call {target.expr}")
    else:
        e.emit(f"call *{e.loc(target).text}")
    # The callee may change BP, the caller-saved homes and the flags.
    e.bp = None
    e.lose_flags()


def translate_branch(e, ins):
    (target,) = ins.operands
    if target.mode == "I":
        e.emit(f"jmp {target.expr}")
    else:
        e.emit(f"jmp *{e.loc(target).text}")


def translate(e, ins):
    if ins.form not in FORMS:
        raise TranslationError(f"the form '{ins.form}' is not handled")
    op = ins.op
    if ins.dead:
        return
    if op in ("cmp", "tst", "bit") and not ins.live_after and \
            all(o.mode != "A" for o in ins.operands):
        return  # it sets only flags, and no one reads them
    if op == "mov":
        translate_mov(e, ins)
    elif op in ALU:
        translate_alu(e, ins)
    elif op in JUMP_READS or op == "jmp":
        translate_jump(e, ins)
    elif op == "call":
        translate_call(e, ins)
    elif op == "br":
        translate_branch(e, ins)
    elif op == "ret":
        e.emit("ret")
    elif op == "clrc":
        e.emit("clc")
        e.set_flags(CLEAR, overflow_valid=e.overflow_valid, sign_zero_valid=e.sign_zero_valid)
    elif op == "setc":
        e.emit("stc")
        e.set_flags(DIRECT, overflow_valid=e.overflow_valid, sign_zero_valid=e.sign_zero_valid)
    else:
        translate_one_operand(e, ins)


# ---------------------------------------------------------------- blocks

class Block:
    def __init__(self, pinned):
        self.items = []        # ("line", text) or ("ins", Instruction)
        self.labels = []
        self.pinned = pinned   # reached from outside: BP unknown on entry
        self.end = None        # the jump, branch or return that ends it
        self.falls_through = True
        self.successors = []
        self.homes = HOMES     # the function's homes
        self.result_words = 4  # the function's result, in words from R12
        self.known_arguments = None  # the callees' argument words, by name
        self.load_bp = None    # what BP is loaded with before the block leaves

    def instructions(self):
        return [item for kind, item in self.items if kind == "ins"]


def analyse_flags(block, path):
    """Which flags each instruction's later readers need, and CLRC-RRC pairs
    that are a logical shift."""
    ins_list = [i for i in block.instructions() if not i.dead]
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


def translate_block(block, bp_in, path):
    global active_homes
    active_homes = block.homes
    e = Emitter(bp_in)
    for kind, item in block.items:
        if kind == "line":
            e.lines.append(item)
            continue
        if item is block.end and block.load_bp is not None:
            e.base(block.load_bp)
        try:
            translate(e, item)
        except TranslationError as err:
            raise TranslationError(f"{path}:{item.line}: {err}") from None
    if block.end is None and block.load_bp is not None:
        e.base(block.load_bp)
    return e.lines, e.bp


def build_blocks(statements):
    """Basic blocks: a label starts one, a jump, branch or return ends one,
    and a section directive starts one that nothing falls into."""
    blocks = [Block(pinned=True)]
    label_block = {}
    for kind, value, _ in statements:
        block = blocks[-1]
        if kind == "label":
            if block.instructions():
                block = Block(pinned=False)
                blocks.append(block)
            block.pinned = block.pinned or not value.startswith(".L")
            block.labels.append(value)
            label_block[value] = block
            block.items.append(("line", value + ":"))
        elif kind == "section":
            block.falls_through = False
            block = Block(pinned=True)
            blocks.append(block)
            block.items.append(("line", value))
        elif kind == "line":
            block.items.append(("line", value))
        else:
            block.items.append(("ins", value))
            if value.ends_block():
                block.end = value
                block.falls_through = value.op not in ("jmp", "br", "ret")
                blocks.append(Block(pinned=False))
    return blocks, label_block


def link_blocks(blocks, label_block, referenced):
    for b in blocks:
        if any(label in referenced for label in b.labels):
            b.pinned = True
    for i, b in enumerate(blocks):
        end = b.end
        if end is not None and end.operands and end.operands[0].mode in ("L", "I"):
            target = label_block.get(end.operands[0].expr)
            if target is not None:
                b.successors.append(target)
        if b.falls_through and i + 1 < len(blocks):
            b.successors.append(blocks[i + 1])


# ---------------------------------------------------------------- speed
# Four rewrites of the MSP430 code before it is translated, for the loops
# that the benchmark times: a loop's test moved to its foot, the 8086's
# base-plus-index addressing for an address built in a register, in a leaf
# function the registers given the homes that suit their use, and a loop's
# constants kept in registers that are free.

INVERSE_JUMP = {"jeq": "jne", "jne": "jeq", "jhs": "jlo", "jlo": "jhs", "jge": "jl", "jl": "jge"}
ALL_REGISTERS = frozenset(range(4, 16)) | {SP}
ARGUMENTS = frozenset(range(12, 16))
CALLEE_SAVED = frozenset(range(4, 11))
rotation_count = 0


def live_instructions(block):
    return [i for i in block.instructions() if not i.dead]


def rotate_loops(blocks, label_block):
    """A loop whose head is only a test and a jump out ("L: cmp; jeq out;
    ...; jmp L; out:") repeats the test at its foot instead of jumping back
    to it, which saves a jump on every turn."""
    global rotation_count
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
            rotation_count += 1
            label = f".Lrotated_{rotation_count}"
            target.labels.append(label)
            label_block[label] = target
            target.items.insert(0, ("line", label + ":"))
        copy_test = Instruction(test.op + (".b" if test.byte else ""),
                                [o.text for o in test.operands], end.line)
        back = Instruction(INVERSE_JUMP[jump.op], [target.labels[0]], end.line)
        b.items[b.items.index(("ins", end))] = ("ins", copy_test)
        b.items.append(("ins", back))
        b.end = back
        b.falls_through = True


def register_uses(ins, result_words=4, known_arguments=None):
    """The registers an instruction reads and writes; a return reads the
    function's result (result_words words from R12) and the registers that
    its caller keeps; a call reads the registers that its callee's arguments
    take, where known_arguments (from results_from_ir) says."""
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
        if ins.operands[0].mode == "I" and known_arguments is not None:
            words = known_arguments.get(("arguments", ins.operands[0].expr), 4)
        reads |= set(range(12, 12 + words))
        writes |= {11} | ARGUMENTS
    if ins.op == "ret":
        reads |= set(range(12, 12 + result_words)) | CALLEE_SAVED | {SP}
    return reads, writes


def analyse_registers(blocks, label_block):
    """Which registers each instruction's later code reads (liveness)."""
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
                    and end.op != "call" and end.operands[0].expr not in label_block):
                live = set(ALL_REGISTERS)
            for ins in reversed(live_instructions(b)):
                ins.live_registers = set(live)
                reads, writes = register_uses(ins, b.result_words, b.known_arguments)
                live = (live - writes) | reads
            if live != live_in[id(b)]:
                live_in[id(b)] = live
                changed = True
        if not changed:
            return live_in
    raise TranslationError("register liveness does not settle")


def address_patterns(block):
    """"mov A, X; [add #k, X;] add Y, X; op d(X)" with X dead after it: the
    address A + Y + k + d, which the 8086 can take as it stands."""
    found = []
    ins_list = live_instructions(block)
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
        uses = [o for o in user.operands if o.reg == x or getattr(o, "index", None) == x]
        if len(uses) != 1 or uses[0].mode != "X" or not re.fullmatch(r"-?\d+", uses[0].expr):
            continue
        found.append((ins_list[i:j + 1], uses[0], a, y, k + int(uses[0].expr)))
    return found


def fold_addresses(block):
    for dead, operand, a, y, disp in address_patterns(block):
        pair = pair_for(a, y)
        if pair is None:
            continue
        for ins in dead:
            ins.dead = True
        operand.fold(pair[0], pair[1], str(disp))
        owner = next(i for i in block.instructions() if operand in i.operands)
        owner.form = (owner.op + (".b" if owner.byte else "") + " " +
                      ",".join(o.mode for o in owner.operands)).strip()


def pair_for(a, y):
    """The base and the index (as registers) for the address a + y, or None
    when the homes do not make an 8086 base-plus-index pair."""
    def role(n):
        if n == SP:
            return "base"
        reg = home_register(n)
        return {"bx": "base", "si": "index", "di": "index"}.get(reg)
    if role(a) == "base" and role(y) == "index":
        return a, y
    if role(y) == "base" and role(a) == "index" and y != SP:
        return y, a
    return None


def functions_of(blocks):
    """The blocks of each function: from a block with a global label to the
    next."""
    groups, current = [], None
    for b in blocks:
        if any(not label.startswith(".L") for label in b.labels):
            current = []
            groups.append(current)
        if current is not None:
            current.append(b)
    return [g for g in groups if any(b.instructions() for b in g)]


def loop_weights(group):
    """A weight for each block: 8 for each loop around it, by the jumps back."""
    position = {id(b): k for k, b in enumerate(group)}
    weights = [1] * len(group)
    for k, b in enumerate(group):
        for s in b.successors:
            if id(s) in position and position[id(s)] <= k:
                for m in range(position[id(s)], k + 1):
                    weights[m] *= 8
    return weights


def home_cost(uses, home):
    reg = home[1:] if home.startswith("%") else None
    cost = 0
    for kind, weight in uses:
        if reg is None:
            cost += 4 * weight
        if kind == "base" and reg not in ("bx", "si", "di"):
            cost += 3 * weight
        elif kind == "byte" and reg not in ("bx", "cx", "dx"):
            cost += 3 * weight
        elif kind == "index" and reg not in ("si", "di"):
            cost += 8 * weight
        elif kind == "pair base" and reg != "bx":
            cost += 8 * weight
    return cost


def choose_leaf_homes(group):
    """The homes for a leaf function with a loop: a permutation of the homes
    of the registers it uses, by the cost of each use in each home; the
    function's entry moves the values to them and each return moves them
    back. None when the program's own homes are as good or the function
    is not such a leaf."""
    ins_all = [i for b in group for i in live_instructions(b)]
    if any(i.op in ("call", "br") or i.op == "reti" for i in ins_all):
        return None
    if any(b.end is not None and b.end.operands and b.end.operands[0].expr in group[0].labels
           for b in group):
        return None
    weights = loop_weights(group)
    if max(weights) == 1:
        return None
    uses = {}
    for b, weight in zip(group, weights):
        for ins in live_instructions(b):
            for o in ins.operands:
                if o.reg is None or o.reg < 4:
                    continue
                kind = "base" if o.mode in ("X", "A") else ("byte" if ins.byte or ins.op in (
                    "sxt", "swpb") else "plain")
                uses.setdefault(o.reg, []).append((kind, weight))
        for _, _, a, y, _ in address_patterns(b):
            if a != SP:
                uses.setdefault(a, []).append(("pair base", weight))
            uses.setdefault(y, []).append(("index", weight))
    # The registers it does not use but whose homes are 8086 registers
    # take part too, at no cost in any home: their values wait wherever
    # they are put and go back at the return, and their registers are free
    # for the others.
    for n, home in HOMES.items():
        if n not in uses and home.startswith("%"):
            uses[n] = []
    registers = sorted(uses)
    best = cheapest_assignment(registers, [HOMES[r] for r in registers], uses)
    if best == [HOMES[r] for r in registers]:
        return None
    chosen = dict(HOMES)
    chosen.update(zip(registers, best))
    return chosen


def cheapest_assignment(registers, homes, uses):
    """The homes, one to each register, of least cost in all (a moved
    register costs a little too, so that of equal costs the fewest moves
    win): the best over subsets of homes, register by register."""
    def cost(r, h):
        # A register the function keeps for its caller, unused here, ties
        # up the register it waits in: in one with byte halves it costs a
        # little, as a loop's constants want those.
        idle = 2 if not uses[r] and 4 <= r <= 10 and h[1:] in BYTE_HALVES else 0
        return 10 * home_cost(uses[r], h) + (0 if HOMES[r] == h else 1) + idle
    best = {0: (0, [])}
    for r in registers:
        step = {}
        for taken, (total, chosen) in best.items():
            for k, h in enumerate(homes):
                if taken & 1 << k:
                    continue
                key = taken | 1 << k
                candidate = (total + cost(r, h), chosen + [h])
                if key not in step or candidate[0] < step[key][0]:
                    step[key] = candidate
        best = step
    return min(best.values())[1]


def exchange(a, b):
    if a.startswith("%") or b.startswith("%"):
        reg, other = (a, b) if a.startswith("%") else (b, a)
        return [f"\txchgw {reg}, {other}"]
    return [f"\tmovw {a}, %ax", f"\txchgw %ax, {b}", f"\tmovw %ax, {a}"]


def moves_between(old, new):
    """Exchanges that move each value from its old home to its new one."""
    lines, seen = [], set()
    where = {old[r]: new[r] for r in old}
    for start in where:
        if start in seen or where[start] == start:
            continue
        cycle = [start]
        seen.add(start)
        while where[cycle[-1]] != start:
            cycle.append(where[cycle[-1]])
            seen.add(cycle[-1])
        # The value at cycle[k] goes to cycle[k + 1]: exchanging the first
        # with each of the others in turn does that.
        for other in cycle[1:]:
            lines += exchange(cycle[0], other)
    return lines


def rehome_leaf(group, homes):
    for b in group:
        b.homes = homes
    entry = group[0]
    position = max(k for k, (kind, item) in enumerate(entry.items)
                   if kind == "line" and item.endswith(":") and
                   item[:-1] in entry.labels) + 1
    for line in reversed(moves_between(HOMES, homes)):
        entry.items.insert(position, ("line", line))
    back = moves_between(homes, HOMES)
    for b in group:
        for k in range(len(b.items) - 1, -1, -1):
            kind, item = b.items[k]
            if kind == "ins" and item.op == "ret" and not item.dead:
                for line in reversed(back):
                    b.items.insert(k, ("line", line))


def hoist_constants(blocks):
    """A loop of one block (as a rotated loop is) that compares with a word
    constant beyond a byte, or stores a byte constant, gets the constant in
    a register that nothing in or after the loop reads: the loop's
    instructions are shorter, and an 8088 fetches every byte."""
    for i, b in enumerate(blocks[1:], 1):
        head = blocks[i - 1]
        if b not in b.successors or not head.falls_through or b.pinned or \
                any(b in other.successors for other in blocks if other not in (b, head)):
            continue
        body = live_instructions(b)
        # Any register that is dead all through the loop and its head will
        # do: a callee-saved one too, as a return reads it only after the
        # function has put it back.
        free = [n for n in (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4)
                if free_in(n, body + live_instructions(head))]
        loads = []
        # Comparisons first: a register saves two bytes there, one in a store.
        for ins in sorted(body, key=lambda i: i.op != "cmp"):
            src = ins.operands[0] if ins.operands else None
            if src is None or src.mode != "I" or not re.fullmatch(r"-?\d+", src.expr):
                continue
            value = int(src.expr)
            worth = (ins.byte and ins.op == "mov" and ins.operands[1].mode != "R") or (
                not ins.byte and ins.op == "cmp" and not -128 <= value <= 127)
            reg = next((n for n in free if not ins.byte or home_register(n) in BYTE_HALVES),
                       None)
            if not worth or reg is None:
                continue
            free.remove(reg)
            loads.append(Instruction("mov", [f"#{value}", f"r{reg}"], ins.line))
            ins.operands[0] = Operand(f"r{reg}")
            ins.form = (ins.op + (".b" if ins.byte else "") + " " +
                        ",".join(o.mode for o in ins.operands)).strip()
        first = next(k for k, (kind, _) in enumerate(head.items) if kind == "ins") \
            if head.instructions() else len(head.items)
        for load in reversed(loads):
            head.items.insert(first, ("ins", load))


def free_in(n, instructions):
    """Rn is an 8086 register here that none of these instructions uses and
    that is dead all through them."""
    if home_register(n) is None:
        return False
    for ins in instructions:
        if ins.live_registers is None or n in ins.live_registers:
            return False
        if any(o.reg == n or getattr(o, "index", None) == n for o in ins.operands):
            return False
    return True


SIMPLE_OPS = {"mov", "clr", "cmp", "tst", "bit", "add", "sub", "and", "xor", "bis", "bic",
              "inc", "dec", "incd", "decd"}
early_count = 0


def return_early(blocks, label_block, live_in):
    """A recursive function whose entry saves registers and then, after a
    few register operations, may jump straight to the restores and the
    return (fib's "if (n <= 2) return 1") makes that test first, on copies
    in free registers, and saves the registers only on the way that needs
    them: half of a recursion's calls take the short way."""
    global early_count
    changed = False
    for group in functions_of(blocks):
        entry = group[0]
        name = next(label for label in entry.labels if not label.startswith(".L"))
        ins = entry.instructions()
        pushes = 0
        while pushes < len(ins) and ins[pushes].op == "push" and \
                ins[pushes].operands[0].mode == "R" and 4 <= ins[pushes].operands[0].reg <= 10:
            pushes += 1
        jump, body = ins[-1] if ins else None, ins[pushes:-1]
        if not pushes or jump is not entry.end or jump.op not in JUMP_READS or \
                len(body) > 4 or not any(i.op == "call" and i.operands[0].expr == name
                                         for b in group for i in b.instructions()):
            continue
        target = label_block.get(jump.operands[0].expr)
        restores = target.instructions() if target else []
        saved = [i.operands[0].reg for i in ins[:pushes]]
        if [(i.op, i.operands[0].reg) for i in restores[:-1]] != \
                [("pop", r) for r in reversed(saved)] or restores[-1].op != "ret" or \
                any(i.op not in SIMPLE_OPS or i.byte or
                    any(o.mode not in ("R", "I") for o in i.operands) for i in body):
            continue
        written = []
        for i in body:
            for r in register_uses(i)[1]:
                if r not in written:
                    written.append(r)
        used = {r for i in body for r in register_uses(i)[0] | register_uses(i)[1]}
        temps = [n for n in (13, 14, 15, 11, 12) if n not in used and
                 n not in live_in[id(entry)] and home_register(n)][:len(written)]
        if len(temps) < len(written):
            continue
        copies = dict(zip(written, temps))
        early_count += 1
        label = f".Learly_{early_count}"
        rewritten = renamed(body, copies)
        quick = Instruction(jump.op, [label], jump.line)
        slow = Block(pinned=False)
        slow.homes, slow.result_words = entry.homes, entry.result_words
        slow.known_arguments = entry.known_arguments
        k = entry.items.index(("ins", ins[0]))
        slow.items = entry.items[k:-1]
        entry.items = entry.items[:k] + [("ins", i) for i in rewritten] + [("ins", quick)]
        entry.end = quick
        back = Block(pinned=False)
        back.homes, back.result_words = entry.homes, entry.result_words
        back.known_arguments = entry.known_arguments
        back.labels = [label]
        back.items = [("line", label + ":")] + [
            ("ins", Instruction("mov", [f"r{copies[r]}", f"r{r}"], jump.line))
            for r in written if r in live_in[id(target)]]
        back.end = Instruction("ret", [], jump.line)
        back.items.append(("ins", back.end))
        back.falls_through = False
        label_block[label] = back
        at = blocks.index(entry)
        blocks[at + 1:at + 1] = [slow]
        last = blocks.index(group[-1])
        blocks[last + 1:last + 1] = [back]
        changed = True
    return changed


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
        out.append(Instruction(ins.op + (".b" if ins.byte else ""), texts, ins.line))
        started |= writes & set(copies)
    return out


def speed_up(blocks, label_block):
    global active_homes
    for group in functions_of(blocks):
        homes = choose_leaf_homes(group)
        if homes is not None:
            rehome_leaf(group, homes)
        active_homes = homes or HOMES
        for b in group:
            fold_addresses(b)
        hoist_constants(group)
    active_homes = HOMES


UNSET = object()


def solve_bp(blocks, path):
    """What BP holds on entry to each block: the same on every way in, or
    nothing known. A loop that loads BP inside gets it loaded on the ways
    into it instead, so that each turn finds it loaded."""
    for _ in range(4):
        bp_in, bp_out, preds = settle_bp(blocks, path)
        if not hoist_bp_loads(blocks, bp_in, bp_out, preds):
            return bp_in
    return bp_in


def hoist_bp_loads(blocks, bp_in, bp_out, preds):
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


def settle_bp(blocks, path):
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
            _, out = translate_block(b, start, path)
            if bp_out.get(id(b), UNSET) != out:
                bp_out[id(b)] = out
                changed = True
        if not changed:
            break
    else:
        raise TranslationError(f"{path}: what BP holds does not settle")
    return ({k: (None if v is UNSET else v) for k, v in bp_in.items()},
            {k: (None if v is UNSET else v) for k, v in bp_out.items()}, preds)


def parse(text, path):
    """The statements of a file: labels, instructions, and lines passed on."""
    statements = []
    skipping_section = False
    for number, raw in enumerate(text.splitlines(), 1):
        line = strip_comment(raw)
        if not line:
            continue
        while (m := re.match(r"([A-Za-z_.$][\w.$]*):(.*)", line)):
            if not skipping_section:
                statements.append(("label", m.group(1), number))
            line = m.group(2).strip()
        if not line:
            continue
        word = line.split(None, 1)[0]
        if word.startswith("."):
            if word in (".section", ".text", ".data", ".bss"):
                skipping_section = "@llvm_linker_options" in line
                if not skipping_section:
                    statements.append(("section", "\t" + line, number))
                continue
            if skipping_section or word in DROPPED_DIRECTIVES:
                continue
            if word not in PASSED_DIRECTIVES:
                raise TranslationError(f"{path}:{number}: the directive {word} is not handled")
            statements.append(("line", "\t" + line, number))
            continue
        parts = line.split(None, 1)
        operands = split_operands(parts[1]) if len(parts) > 1 else []
        try:
            statements.append(("ins", Instruction(parts[0], operands, number), number))
        except TranslationError as err:
            raise TranslationError(f"{path}:{number}: {err}") from None
    return statements


def referenced_labels(statements):
    """Local labels whose address is taken (jump tables, immediates): they
    are reached from places that the blocks do not show."""
    refs = set()
    for kind, value, _ in statements:
        if kind == "line":
            refs.update(re.findall(r"\.L[\w.$]+", value))
        elif kind == "ins" and value.op not in JUMP_READS and value.op != "jmp":
            for o in value.operands:
                refs.update(re.findall(r"\.L[\w.$]+", o.text))
    return refs


def translate_file(text, path, result_words=None, as_written=False):
    """The 8086 assembly of one file, and the forms it used. result_words
    gives each function's result in words (0 for none); a function not in it
    is taken to return all four. as_written: each instruction is translated
    as it stands, without the rewrites for speed (loops keep their shape,
    registers their homes), for code that must stay as its compiler wrote
    it."""
    global rotation_count, early_count
    rotation_count = early_count = 0
    statements = parse(text, path)
    blocks, label_block = build_blocks(statements)
    if not as_written:
        rotate_loops(blocks, label_block)
    link_blocks(blocks, label_block, referenced_labels(statements))
    for group in functions_of(blocks):
        name = next(label for label in group[0].labels if not label.startswith(".L"))
        for b in group:
            b.result_words = (result_words or {}).get(name, 4)
            b.known_arguments = result_words
    for b in blocks:
        analyse_flags(b, path)
    live_in = analyse_registers(blocks, label_block)
    if not as_written and return_early(blocks, label_block, live_in):
        for b in blocks:
            b.successors = []
        link_blocks(blocks, label_block, referenced_labels(statements))
        for b in blocks:
            analyse_flags(b, path)
        analyse_registers(blocks, label_block)
    if not as_written:
        speed_up(blocks, label_block)
    for b in blocks:
        analyse_flags(b, path)
    bp_in = solve_bp(blocks, path)
    out = [HEADER]
    forms = set()
    for b in blocks:
        lines, _ = translate_block(b, bp_in[id(b)], path)
        out.extend(lines)
        forms.update(i.form for i in b.instructions() if not i.dead)
    return "\n".join(out) + "\n", forms


RESULT_WORDS = {"void": 0, "i1": 1, "i8": 1, "i16": 1, "i32": 2, "float": 2, "i64": 4,
                "double": 4}


def results_from_ir(text):
    """Each function's result in words, from the compiler's IR of the same
    source: what a return leaves live. A type not known here counts as all
    four words, and a function that returns a record through a pointer
    (sret) gives the pointer back in R12. The words of each function's
    arguments in registers go under the key ("arguments", name)."""
    results = {}
    for m in re.finditer(r"^(define|declare)\b([^@\n]*?)(\S+) @\"?([^\"(\s]+)\"?\((.*)$",
                         text, re.M):
        kind, name, params = m.group(3), m.group(4), m.group(5)
        words = 1 if kind.endswith("*") or kind == "ptr" else RESULT_WORDS.get(kind, 4)
        if " sret" in params:
            words = max(words, 1)
        if m.group(1) == "define":
            results[name] = words
        results[("arguments", name)] = argument_words(params)
    return results


def argument_words(params):
    """The words that a parameter list takes in R12-R15 (four when a
    parameter's kind is not known here)."""
    parts = split_operands(params, "(){}[]")
    words = 0
    for part in parts:
        kind = part.split()[0]
        if part == "..." or "byval" in part:
            return 4
        if kind.endswith("*") or kind == "ptr" or re.match(r"[^%]*\)\*", part):
            words += 1
        elif kind in RESULT_WORDS and kind != "void":
            words += RESULT_WORDS[kind]
        else:
            return 4
    return min(words, 4)


def read_results(path):
    if not path:
        return None
    with open(path, encoding="utf-8") as f:
        return results_from_ir(f.read())


def homes_source():
    lines = [HEADER, "\t.section .bss.msp430_homes,\"aw\",@nobits", "\t.p2align 1"]
    for n in sorted(HOMES):
        if not home_register(n):
            lines += [f"\t.globl {HOMES[n]}", f"{HOMES[n]}:", "\t.zero 2"]
    return "\n".join(lines) + "\n"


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
    args = parser.parse_args()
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
                result, forms = translate_file(f.read(), args.input, read_results(args.ir),
                                               args.as_written)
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
