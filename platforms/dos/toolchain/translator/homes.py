"""Pass homes: a leaf function with a loop gets a permutation of the
program's homes that suits its use, by the cost of each use in each home.
"""

from .analysis import CALLEE_SAVED, address_patterns
from .forms import BASE_REGISTERS, BYTE_HALVES, PAIR_BASES, PAIR_INDEXES, SP
from .registers import HOMES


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
        if kind == "base" and reg not in BASE_REGISTERS:
            cost += 3 * weight
        elif kind == "byte" and reg not in BYTE_HALVES:
            cost += 3 * weight
        elif kind == "index" and reg not in PAIR_INDEXES:
            cost += 8 * weight
        elif kind == "pair base" and reg not in PAIR_BASES:
            cost += 8 * weight
    return cost


def choose_leaf_homes(group):
    """The homes for a leaf function with a loop: a permutation of the homes
    of the registers it uses, by the cost of each use in each home; the
    function's entry moves the values to them and each return moves them
    back. None when the program's own homes are as good or the function
    is not such a leaf."""
    ins_all = [i for b in group for i in b.live_instructions()]
    if any(i.op in ("call", "br") for i in ins_all):
        return None
    if any(b.end is not None and b.end.operands and b.end.operands[0].expr in group[0].labels
           for b in group):
        return None
    weights = loop_weights(group)
    if max(weights) == 1:
        return None
    uses = {}
    for b, weight in zip(group, weights):
        for ins in b.live_instructions():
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
        idle = 2 if not uses[r] and r in CALLEE_SAVED and h[1:] in BYTE_HALVES else 0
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


def choose_homes(f):
    """A leaf function with a loop gets the homes that suit its use: its
    entry moves the values there, and each return moves them back."""
    homes = choose_leaf_homes(f.blocks)
    if homes is not None:
        rehome_leaf(f.blocks, homes)
        f.homes = homes


def rehome_leaf(group, homes):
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
