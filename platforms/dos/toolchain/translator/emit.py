"""The last pass, emit: each MSP430 instruction as 8086 code, block by
block, with what BP holds and how the flags stand followed through each.
"""

from .forms import (ALU, BASE_REGISTERS, BYTE_HALVES, CARRY, CLEAR, DIRECT, FORMS, INVERTED,
                    JUMP_READS, JUMPS, NOT_ZERO, SHIFTS, SP, WITH_CONSTANT, Instruction,
                    Operand, TranslationError)
from .registers import home_register

# What every 8086 assembly file of the build starts with: 16-bit code, and
# GNU as refusing any instruction that the 8086 lacks.
HEADER = "\t.code16\n\t.arch i8086"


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


def home_loc(homes, n):
    if n == SP:
        return Loc("reg", "%sp", reg="sp")
    reg = home_register(homes, n)
    if reg:
        return Loc("reg", "%" + reg, reg=reg)
    return Loc("mem", homes[n])


def through_bp(homes, n):
    """Memory is reached through Rn by way of BP: Rn is SP, or its home is
    no 8086 register that addresses memory."""
    return n == SP or home_register(homes, n) not in BASE_REGISTERS


def bp_need(op, homes):
    """What BP must hold to reach this operand, if anything."""
    if op.mode == "BI":
        return SP if op.reg == SP else None
    if op.mode in ("X", "XS", "A") and through_bp(homes, op.reg):
        return op.reg
    return None


def emits_nothing(ins):
    """A rewrite made it needless, or it sets only flags that no one reads."""
    return ins.dead or ins.op in ("cmp", "tst", "bit") and not ins.live_after and \
        all(o.mode != "A" for o in ins.operands)


class Emitter:
    """Emits one block's 8086 code and follows what BP holds and how the
    flags stand."""

    def __init__(self, bp, homes):
        self.lines = []
        self.homes = homes
        self.bp = bp           # None, SP (BP = SP), or n (BP = Rn)
        self.carry = None
        self.overflow_valid = False
        self.sign_zero_valid = False

    def emit(self, text):
        self.lines.append("\t" + text)

    def base(self, n):
        """The register to address through Rn with, loading BP if need be."""
        if not through_bp(self.homes, n):
            return home_register(self.homes, n)
        if self.bp != n:
            self.emit(f"movw {'%sp' if n == SP else self.homes[n]}, %bp")
            self.bp = n
        return "bp"

    def loc(self, op):
        if op.mode in ("R", "SP"):
            return home_loc(self.homes, op.reg)
        if op.mode == "I":
            return Loc("imm", "$" + op.expr)
        if op.mode == "M":
            return Loc("mem", op.expr)
        if op.mode in ("X", "XS", "A"):
            base = self.base(op.reg)
            disp = "" if op.expr == "0" else op.expr
            return Loc("mem", f"{disp}(%{base})")
        if op.mode == "BI":
            base = self.base(SP) if op.reg == SP else home_register(self.homes, op.reg)
            disp = "" if op.expr == "0" else op.expr
            return Loc("mem", f"{disp}(%{base},%{home_register(self.homes, op.index)})")
        raise TranslationError(f"operand {op.text} cannot be translated here")

    def wrote(self, n):
        """Rn (or SP) has a new value: BP no longer mirrors it."""
        if self.bp == n:
            self.bp = None

    def source_and_destination(self, src, dst, byte):
        """The two operands, with the source moved into AX (or AL) where the
        8086 cannot take both as they are."""
        s = self.source(src)
        need = bp_need(dst, self.homes)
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
        # Each bit is set unless the 8086's flags say the MSP430's is clear.
        tests = [("jnz", "$2"), (CARRY[self.carry].clear_jump, "$1"), ("jns", "$4")]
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
    reg = home_register(e.homes, n)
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
    e.emit(f"movw %bp, {e.homes[n]}")


def translate_byte(e, ins, op, src, dst):
    """A byte operation: the MSP430 clears the high byte of a register it
    writes a byte to."""
    writes = op not in ("cmp", "bit")
    if op == "mov" and dst.is_register():
        return move_byte_into_register(e, ins, src, dst)
    s = e.source(src)
    if s.kind != "imm" and s.byte() is None:
        s = e.into_ax(Loc("reg", s.text, reg=s.reg), False) if s.kind == "reg" else s
    need = bp_need(dst, e.homes)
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
    d = home_loc(e.homes, dst.reg)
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


def translate_with_constant(e, ins):
    """INC, INCD and INV: ADD or XOR with a constant."""
    (dst,) = ins.operands
    if ins.op == "inv" and not flags_live(ins) and not ins.byte:
        d = e.loc(dst)
        e.emit(f"notw {d.text}")
        e.wrote(dst.reg)
        e.lose_flags()
        return
    alu, value = WITH_CONSTANT[ins.op]
    return translate_alu(e, ins, alu, Operand("#" + value), dst)


def translate_clr(e, ins):
    (dst,) = ins.operands
    d = e.loc(dst)
    if d.kind == "reg" and not flags_live(ins):
        e.emit(f"xorw {d.text}, {d.text}")
        e.wrote(dst.reg)
        e.lose_flags()
        return
    move = Instruction("mov" + (".b" if ins.byte else ""), ["#0", "r4"], ins.line)
    move.operands[1] = dst
    return translate_mov(e, move)


def translate_tst(e, ins):
    (dst,) = ins.operands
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


def translate_shift(e, ins):
    """RRA, and RRC (rotated through the carry, or after CLRC a shift): right
    by one."""
    (dst,) = ins.operands
    if ins.byte:
        return shift_byte(e, ins, dst)
    if ins.op == "rrc":
        return translate_rrc(e, ins, dst)
    d = e.loc(dst)
    e.emit(f"{SHIFTS[ins.op]}w $1, {d.text}")
    e.wrote(dst.reg)
    e.set_flags(DIRECT)


def translate_swpb(e, ins):
    (dst,) = ins.operands
    d = e.loc(dst)
    if d.kind == "reg" and d.reg in BYTE_HALVES:
        low, high = BYTE_HALVES[d.reg]
        e.emit(f"xchgb %{high}, %{low}")
    else:
        e.emit(f"movw {d.text}, %ax")
        e.emit("xchgb %ah, %al")
        e.emit(f"movw %ax, {d.text}")
    e.wrote(dst.reg)


def translate_sxt(e, ins):
    (dst,) = ins.operands
    d = e.loc(dst)
    e.emit(f"movw {d.text}, %ax" if d.byte() is None else f"movb {d.byte()}, %al")
    e.emit("cbw")
    if flags_live(ins):
        e.emit("testw %ax, %ax")
    e.emit(f"movw %ax, {d.text}")
    e.wrote(dst.reg)
    e.set_flags(NOT_ZERO)


def translate_push(e, ins):
    s = e.loc(ins.operands[0])
    if s.kind == "imm":
        e.emit(f"movw {s.text}, %ax")
        s = AX
    e.emit(f"pushw {s.text}")
    e.wrote(SP)


def translate_pop(e, ins):
    (dst,) = ins.operands
    d = e.loc(dst)
    e.emit(f"popw {d.text}")
    e.wrote(SP)
    e.wrote(dst.reg)


def rotate_carry_in(e):
    """Makes the 8086's carry the MSP430's, for a rotation through it."""
    fix = CARRY[e.carry].rotate_fix if e.carry is not None else None
    if fix is None:
        raise TranslationError("RRC of a carry that is not known here")
    if fix:
        e.emit(fix)


def shift_byte(e, ins, dst):
    """A byte shifted by one: in a register, its low byte, and the high byte
    cleared as every byte operation into a register does."""
    d = e.loc(dst)
    via_ax = d.kind == "reg" and d.byte() is None
    if via_ax:
        e.emit(f"movw {d.text}, %ax")
    target = AX.byte() if via_ax else d.byte()
    if ins.op == "rrc" and not ins.as_shift:
        rotate_carry_in(e)
        if ins.live_after & {"Z", "N"}:
            raise TranslationError("a byte RRC whose sign or zero is read")
        e.emit(f"rcrb $1, {target}")
        flags = dict(carry=DIRECT, overflow_valid=False, sign_zero_valid=False)
    else:
        e.emit(f"{SHIFTS[ins.op]}b $1, {target}")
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
        e.emit(f"{SHIFTS['rrc']}w $1, {d.text}")
        e.wrote(dst.reg)
        # V after RRC is not the 8086's.
        e.set_flags(DIRECT, overflow_valid=False)
        return
    rotate_carry_in(e)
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
    if op == "jhs":
        e.emit(f"{CARRY[e.carry].set_jump} {label}")
    elif op == "jlo":
        e.emit(f"{CARRY[e.carry].clear_jump} {label}")
    else:
        e.emit(f"{JUMPS[op]} {label}")


def translate_transfer(e, ins, mnemonic):
    """CALL or BR: to a label, or to the address that an operand holds."""
    (target,) = ins.operands
    if target.mode == "I":
        e.emit(f"{mnemonic} {target.expr}")
    else:
        e.emit(f"{mnemonic} *{e.loc(target).text}")


def translate_call(e, ins):
    translate_transfer(e, ins, "call")
    # The callee may change BP, the caller-saved homes and the flags.
    e.bp = None
    e.lose_flags()


def translate_branch(e, ins):
    translate_transfer(e, ins, "jmp")


def translate_ret(e, ins):
    e.emit("ret")


def translate_clrc(e, ins):
    """The carry alone: the other flags stand as they did."""
    e.emit("clc")
    e.set_flags(CLEAR, overflow_valid=e.overflow_valid, sign_zero_valid=e.sign_zero_valid)


# The translation of each mnemonic (FORMS says with which operands).
HANDLERS = {
    "mov": translate_mov,
    **{op: translate_alu for op in ALU},
    **{op: translate_with_constant for op in WITH_CONSTANT},
    "clr": translate_clr, "tst": translate_tst,
    **{op: translate_shift for op in SHIFTS},
    "swpb": translate_swpb, "sxt": translate_sxt, "push": translate_push, "pop": translate_pop,
    **{op: translate_jump for op in JUMP_READS}, "jmp": translate_jump,
    "call": translate_call, "br": translate_branch, "ret": translate_ret, "clrc": translate_clrc,
}


def translate(e, ins):
    if ins.form not in FORMS:
        raise TranslationError(f"the form '{ins.form}' is not handled")
    if not emits_nothing(ins):
        HANDLERS[ins.op](e, ins)


def emit(f):
    f.lines = []
    for k, b in enumerate(f.blocks):
        lines, bp = translate_block(b, b.bp_in, f)
        if bp != b.bp_out:
            raise TranslationError(f"{f.path}: {f.name}, block #{k}: BP ends up as r{bp}, "
                                   f"the analysis said r{b.bp_out}")
        f.lines.extend(lines)


def translate_block(block, bp_in, f):
    e = Emitter(bp_in, f.homes)
    for kind, item in block.items:
        if kind == "line":
            e.lines.append(item)
            continue
        if item is block.end and block.load_bp is not None:
            e.base(block.load_bp)
        try:
            translate(e, item)
        except TranslationError as err:
            raise TranslationError(f"{f.path}:{item.line}: {err}") from None
    if block.end is None and block.load_bp is not None:
        e.base(block.load_bp)
    return e.lines, e.bp


