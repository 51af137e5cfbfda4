"""The MSP430 code that the translator reads: operands, instructions, the
forms it accepts and the tables of what each mnemonic does.
"""

import collections
import re

# The 8086 registers that address memory: alone, any of these; two at once,
# a base and an index (BX or BP, and SI or DI). And those with byte halves.
BASE_REGISTERS = ("bx", "si", "di", "bp")
PAIR_BASES, PAIR_INDEXES = ("bx", "bp"), ("si", "di")
BYTE_HALVES = {"ax": ("al", "ah"), "bx": ("bl", "bh"), "cx": ("cl", "ch"), "dx": ("dl", "dh")}
# The MSP430's stack pointer and status register.
SP, SR = 1, 2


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
    bic R,R | bic R,X | bic SR,R | bic.b R,R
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


# The instructions that set all four flags (CLRC sets the carry alone, the
# rest none), the conditional jumps with the flags they read, and the
# other names of jumps.
SETS_ALL = {"add", "sub", "cmp", "and", "bit", "xor", "rra", "rrc", "sxt", "tst",
            "inc", "incd", "inv"}
JUMP_READS = {"jeq": "Z", "jne": "Z", "jhs": "C", "jlo": "C", "jge": "NV", "jl": "NV"}
JUMP_ALIASES = {"jz": "jeq", "jnz": "jne", "jc": "jhs", "jnc": "jlo"}
# The 8086 operation of each two-operand one (BIC is AND with the inverse).
ALU = {"add": "add", "sub": "sub", "cmp": "cmp", "and": "and", "bit": "test", "xor": "xor",
       "bis": "or", "bic": "and"}
# One-operand forms that are two-operand ones with a constant.
WITH_CONSTANT = {"inc": ("add", "1"), "incd": ("add", "2"), "inv": ("xor", "-1")}

# The jump taken exactly when another is not.
INVERSE_JUMP = {"jeq": "jne", "jne": "jeq", "jhs": "jlo", "jlo": "jhs", "jge": "jl", "jl": "jge"}


# How the 8086's carry stands for the MSP430's after the last flag setter:
# the same, the inverse (a borrow), "not zero" (the MSP430 sets C = !Z after
# AND, BIT, XOR and SXT), or known clear (after CLRC); and so the 8086 jump
# taken when the MSP430's carry is set, the one taken when it is clear, and
# what makes the 8086's carry the MSP430's for a rotation through it (None
# where nothing can).
CarrySense = collections.namedtuple("CarrySense", "set_jump clear_jump rotate_fix")
CARRY = {
    "direct": CarrySense("jc", "jnc", ""),
    "inverted": CarrySense("jnc", "jc", "cmc"),
    "not zero": CarrySense("jnz", "jz", None),
    "clear": CarrySense("jc", "jnc", ""),
}
DIRECT, INVERTED, NOT_ZERO, CLEAR = CARRY
# The 8086 jump for each MSP430 jump that does not read the carry.
JUMPS = {"jeq": "je", "jne": "jne", "jge": "jge", "jl": "jl"}
# The 8086 shift for each shift right by one (RRC as a shift: after CLRC).
SHIFTS = {"rra": "sar", "rrc": "shr"}


class TranslationError(Exception):
    pass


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
        # Filled by the block analysis.
        self.live_after = set()
        self.as_shift = False  # an RRC after CLRC: a logical shift
        # Made needless by a rewrite: a CLRC before such a shift, or the sum
        # of an address that its user takes as base plus index.
        self.dead = False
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
        if self.op == "clrc":
            return {"C"}
        return set()

    @property
    def mnemonic(self):
        return self.op + (".b" if self.byte else "")

    @property
    def form(self):
        """The mnemonic and its operands' modes, as FORMS has them (after
        any rewrite of the operands)."""
        return self.form_with({})

    def form_with(self, modes):
        """The form that a rewrite would make: modes gives the new mode of
        each operand it changes, by position."""
        return (self.mnemonic + " " + ",".join(modes.get(k, o.mode)
                                               for k, o in enumerate(self.operands))).strip()

    def text(self):
        """As the compiler writes it (after any rewrite of its operands)."""
        return " ".join(filter(None, [self.mnemonic, ", ".join(o.text for o in self.operands)]))

    def ends_block(self):
        return self.op in JUMP_READS or self.op in ("jmp", "br", "ret")
