"""The program's homes of the MSP430's registers R4-R15 (registers.h beside
this package): an 8086 register or a word of memory each.
"""

import os
import re

from .forms import TranslationError

REGISTERS_H = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                           "registers.h")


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


# The program's homes. A function's own are these, or a permutation of them
# inside a leaf function (choose_leaf_homes), and go with it as a value.
HOMES = read_homes()


def home_register(homes, n):
    """The 8086 register that is Rn's home, or None for a memory home."""
    home = homes[n]
    return home[1:] if home.startswith("%") else None
