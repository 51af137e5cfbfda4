"""Pass 2, blocks: the basic blocks of a file, and the record of each
function that the passes after it read and fill in.
"""

from .registers import HOMES


class Block:
    def __init__(self, pinned):
        self.items = []        # ("line", text) or ("ins", Instruction)
        self.labels = []
        self.pinned = pinned   # reached from outside: BP unknown on entry
        self.end = None        # the jump, branch or return that ends it
        self.falls_through = True
        self.successors = []   # by link_blocks
        self.live_in = set()   # the registers read from its entry on (liveness)
        self.load_bp = None    # what BP is loaded with before the block leaves
        self.bp_in = None      # what BP holds on entry and when it leaves (None:
        self.bp_out = None     # nothing known)

    def instructions(self):
        return [item for kind, item in self.items if kind == "ins"]

    def live_instructions(self):
        """Its instructions, less those that a rewrite made needless."""
        return [i for i in self.instructions() if not i.dead]


class Function:
    """One function's record: its blocks and every fact about it, which the
    passes read and fill in their order. Labels and referenced are the
    file's: the labels its rewrites add, numbered in the file's order, and
    the local labels whose address the file takes."""

    def __init__(self, name, blocks, path, facts, labels, referenced):
        self.name = name
        self.path = path
        self.blocks = blocks
        self.label_block = {label: b for b in blocks for label in b.labels}
        self.labels = labels
        self.referenced = referenced
        # The result in words from R12, and the words of each callee's
        # arguments (facts from the IR, ir.Facts; all four where it does
        # not say).
        self.result_words = facts.results.get(name, 4)
        self.argument_words = facts.arguments
        self.homes = HOMES     # or a leaf function's own (homes.choose_homes)
        self.lines = None      # the 8086 code (emit)

    def add_label(self, block, label):
        block.labels.append(label)
        self.label_block[label] = block


def build_blocks(statements):
    """Basic blocks: a label starts one, a jump, branch or return ends one,
    and a section directive starts one that nothing falls into."""
    blocks = [Block(pinned=True)]
    for kind, value, _ in statements:
        block = blocks[-1]
        if kind == "label":
            if block.instructions():
                block = Block(pinned=False)
                blocks.append(block)
            block.pinned = block.pinned or not value.startswith(".L")
            block.labels.append(value)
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
    return blocks


def functions(blocks, path, facts, labels, referenced):
    """The file's blocks as a list of units in order: the record of each
    function (from a block with a global label to the next) and, between
    them, the blocks of data and directives, which hold no instruction."""
    units, current = [], None
    for b in blocks:
        if any(not label.startswith(".L") for label in b.labels):
            current = []
            units.append(current)
        elif current is None:
            units.append(b)
            continue
        current.append(b)
    out = []
    for unit in units:
        if isinstance(unit, Block) or not any(b.instructions() for b in unit):
            out.extend([unit] if isinstance(unit, Block) else unit)
            continue
        name = next(label for label in unit[0].labels if not label.startswith(".L"))
        out.append(Function(name, unit, path, facts, labels, referenced))
    return out


def describe(f):
    """The record as text, for --dump: each block with what the passes so
    far have found, each instruction with the flags and registers that
    later code reads, and the 8086 code once emit has written it."""
    def label_of(b):
        return b.labels[0] if b.labels else f"#{f.blocks.index(b)}"
    out = [f"function {f.name}: result {f.result_words} words"]
    if f.homes is not HOMES:
        out.append("  homes " + " ".join(f"r{n}={home}" for n, home in sorted(f.homes.items())
                                         if home != HOMES[n]))
    for k, b in enumerate(f.blocks):
        facts = [f"block #{k}"] + (["pinned"] if b.pinned else [])
        if b.successors:
            facts.append("to " + " ".join(label_of(s) for s in b.successors))
        if b.live_in:
            facts.append("live " + regs(b.live_in))
        if b.bp_in is not None:
            facts.append(f"bp r{b.bp_in}")
        if b.bp_out is not None:
            facts.append(f"bp out r{b.bp_out}")
        if b.load_bp is not None:
            facts.append(f"loads bp r{b.load_bp}")
        out.append("  " + ", ".join(facts))
        for kind, item in b.items:
            if kind == "line":
                out.append("    " + item.strip())
                continue
            notes = []
            if item.dead:
                notes.append("dead")
            if item.as_shift:
                notes.append("shift")
            if item.live_after:
                notes.append("flags " + "".join(sorted(item.live_after)))
            if item.live_registers is not None:
                notes.append("then " + regs(item.live_registers))
            out.append(f"      {item.text():<24} ; {item.form}" + (", " if notes else "") +
                       ", ".join(notes))
    if f.lines is not None:
        out.append("  8086 code")
        out.extend("    " + line.expandtabs(2) for line in f.lines)
    return "\n".join(out)


def regs(numbers):
    return " ".join(f"r{n}" for n in sorted(numbers)) or "-"
