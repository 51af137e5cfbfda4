"""Pass 1, parse: the statements of a file (labels, instructions, lines
passed on as they are).
"""

import re

from .forms import Instruction, JUMP_READS, TranslationError

DROPPED_DIRECTIVES = (".addrsig", ".addrsig_sym")

PASSED_DIRECTIVES = (".text", ".data", ".bss", ".section", ".globl", ".weak", ".p2align",
                     ".type", ".size", ".short", ".long", ".quad", ".byte", ".zero",
                     ".ascii", ".asciz", ".file", ".ident", ".local", ".comm", ".set")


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
