"""What the compiler's IR of a source says about its functions.
"""

import collections
import re

from .parse import split_operands

# Each defined function's result, and each function's arguments in R12-R15,
# in words, by name.
Facts = collections.namedtuple("Facts", "results arguments")

RESULT_WORDS = {"void": 0, "i1": 1, "i8": 1, "i16": 1, "i32": 2, "float": 2, "i64": 4,
                "double": 4}


def facts_from_ir(text):
    """Each function's result in words, from the compiler's IR of the same
    source: what a return leaves live. A type not known here counts as all
    four words, and a function that returns a record through a pointer
    (sret) gives the pointer back in R12. And the words of each function's
    arguments in registers, defined or declared, which a call reads."""
    facts = Facts({}, {})
    for m in re.finditer(r"^(define|declare)\b([^@\n]*?)(\S+) @\"?([^\"(\s]+)\"?\((.*)$",
                         text, re.M):
        kind, name, params = m.group(3), m.group(4), m.group(5)
        words = 1 if kind.endswith("*") or kind == "ptr" else RESULT_WORDS.get(kind, 4)
        if " sret" in params:
            words = max(words, 1)
        if m.group(1) == "define":
            facts.results[name] = words
        facts.arguments[name] = argument_words(params)
    return facts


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


def read_facts(path):
    """The facts of the IR file at path; none known without one."""
    if not path:
        return Facts({}, {})
    with open(path, encoding="utf-8") as f:
        return facts_from_ir(f.read())
