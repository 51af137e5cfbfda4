#!/usr/bin/env python3
"""Unit tests of the translator's own logic (platforms/dos/toolchain/translator/
and msp430_to_8086.py), by group: Tables (each mnemonic that a table knows
is an accepted form, each with a handler); Refusals (what it refuses, with
the file and line); CarrySense (the carry's sense after each kind of flag
setter); LeafMoves (the moves that put a leaf function's registers into
their homes and back); Rewrites (loop rotation, base-plus-index addresses,
a loop's constants, the loads of BP); EarlyReturn; OneProcess (files
translated one after another alike); Dump (--dump); Options (usage errors
of the command line); AsWritten (no rewrite for speed with --as-written); and
Results (what the IR says of results and arguments). The translated code
itself is run against the host's answers by the toolchain test (unicorn)."""

import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLCHAIN = os.path.join(HERE, "..", "..", "platforms", "dos", "toolchain")
sys.path.insert(0, TOOLCHAIN)
from translator import emit, forms, homes, pipeline, rewrites  # noqa: E402
from translator.ir import Facts, facts_from_ir  # noqa: E402
from translator.forms import TranslationError  # noqa: E402
from translator.pipeline import translate_file  # noqa: E402


def translate(body, name="f", result_words=1, as_written=False, callees=None):
    text = (f"\t.section .text.{name},\"ax\",@progbits\n\t.globl {name}\n"
            f"\t.type {name},@function\n{name}:\n{body}\n")
    # The function takes one word, as the compiler's IR would say, and each
    # callee the words that callees gives (four where it does not say).
    facts = Facts({name: result_words}, {name: 1, **(callees or {})})
    out, _ = translate_file(text, "case.s", facts, as_written=as_written)
    return [line.strip() for line in out.splitlines()[2:] if not line.startswith("\t.")]


class Tables(unittest.TestCase):
    # Each table keyed by (or holding) MSP430 mnemonics.
    TABLES = {
        "SETS_ALL": forms.SETS_ALL, "JUMP_READS": forms.JUMP_READS,
        "JUMP_ALIASES": forms.JUMP_ALIASES.values(), "ALU": forms.ALU,
        "WITH_CONSTANT": forms.WITH_CONSTANT,
        "JUMPS": forms.JUMPS, "SHIFTS": forms.SHIFTS,
        "INVERSE_JUMP": list(forms.INVERSE_JUMP) + list(forms.INVERSE_JUMP.values()),
        "SIMPLE_OPS": rewrites.SIMPLE_OPS, "HANDLERS": emit.HANDLERS,
    }

    def test_every_mnemonic_the_tables_know_is_an_accepted_form(self):
        accepted = {form.split()[0].removesuffix(".b") for form in forms.FORMS}
        for name, table in self.TABLES.items():
            with self.subTest(table=name):
                self.assertEqual(set(table) - accepted, set())

    def test_every_accepted_form_has_a_handler(self):
        accepted = {form.split()[0].removesuffix(".b") for form in forms.FORMS}
        self.assertEqual(accepted - set(emit.HANDLERS), set())


class Refusals(unittest.TestCase):
    CASES = [
        ("\taddc r12, r13\n\tret", "case.s:5: the form 'addc R,R' is not handled"),
        ("\t.weird 1\n\tret", "case.s:5: the directive .weird is not handled"),
        ("\tjeq .L1\n.L1:\n\tret", "case.s:5: flags read before any instruction sets them"),
        ("\tcmp r12, r13\n\tcall #g\n\tjeq .L1\n.L1:\n\tret", "case.s:6: flags read after a call"),
        ("\txor r12, r13\n\tjl .L1\n.L1:\n\tret", "reads an overflow flag"),
        ("\tmov r0, r12\n\tret", "register r0 as such is not handled"),
    ]

    def test_each_unknown_thing_stops_with_its_line(self):
        for body, message in self.CASES:
            with self.subTest(body=body):
                with self.assertRaises(TranslationError) as caught:
                    translate(body)
                self.assertIn(message, str(caught.exception))


class CarrySense(unittest.TestCase):
    # The MSP430's "jump if carry" after each setter, as the 8086 must read it.
    CASES = [
        ("cmp r12, r13", "jhs", "jnc"), ("cmp r12, r13", "jlo", "jc"),
        ("sub r12, r13", "jhs", "jnc"), ("tst r13", "jhs", "jnc"),
        ("add r12, r13", "jhs", "jc"), ("add r12, r13", "jlo", "jnc"),
        ("and #4, r13", "jhs", "jnz"), ("bit #4, r13", "jlo", "jz"),
        ("xor r12, r13", "jhs", "jnz"), ("rra r13", "jhs", "jc"),
    ]

    def test_jumps_follow_the_setter(self):
        for setter, jump, expected in self.CASES:
            with self.subTest(setter=setter, jump=jump):
                lines = translate(f"\t{setter}\n\t{jump} .L1\n\tclr r12\n.L1:\n\tret")
                self.assertTrue(any(line == f"{expected} .L1" for line in lines), lines)

    def test_a_carry_is_rotated_in_with_the_msp430s_sense(self):
        lines = translate("\tcmp r12, r13\n\trrc r14\n\tret")
        self.assertEqual(lines[lines.index("cmpw %bx, %si") + 1], "cmc")

    def test_clear_carry_then_rotate_is_a_logical_shift(self):
        lines = translate("\tclrc\n\tmov r12, r15\n\trrc r14\n\tret")
        self.assertIn("shrw $1, %cx", lines)
        self.assertNotIn("clc", lines)

    def test_or_keeps_flags_that_a_later_jump_reads(self):
        lines = translate("\tcmp r12, r13\n\tbis #1, r14\n\tjeq .L1\n\tclr r12\n.L1:\n\tret")
        k = lines.index("orw $1, %cx")
        self.assertEqual((lines[k - 1], lines[k + 1]), ("pushf", "popf"))


class LeafMoves(unittest.TestCase):
    LOCATIONS = ["%bx", "%si", "%cx", "%dx", "%di", "msp430_r4", "msp430_r5", "msp430_r11"]

    def run_moves(self, lines, state):
        for line in lines:
            op, args = line.strip().split(None, 1)
            a, b = (x.strip() for x in args.split(","))
            if op == "xchgw":
                state[a], state[b] = state[b], state[a]
            else:
                self.assertEqual(op, "movw")
                state[b] = state[a]

    def test_every_permutation_moves_each_value_home_and_back(self):
        rng = random.Random(20261225)
        for _ in range(500):
            n = rng.randint(1, len(self.LOCATIONS))
            locations = rng.sample(self.LOCATIONS, n)
            old = {r: loc for r, loc in enumerate(locations)}
            shuffled = rng.sample(locations, n)
            new = {r: loc for r, loc in enumerate(shuffled)}
            state = {loc: r for r, loc in old.items()}
            self.run_moves(homes.moves_between(old, new), state)
            self.assertEqual({new[r]: r for r in old}, {loc: state[loc] for loc in shuffled})
            self.run_moves(homes.moves_between(new, old), state)
            self.assertEqual({old[r]: r for r in old}, {loc: state[loc] for loc in locations})


class Rewrites(unittest.TestCase):
    LOOP = ("\tsub #100, r1\n\tclr r12\n.L1:\n\tcmp #100, r12\n\tjeq .L2\n"
            "\tmov r1, r13\n\tadd r12, r13\n\tmov.b #32, 0(r13)\n\tinc r12\n\tjmp .L1\n"
            ".L2:\n\tadd #100, r1\n\tret")

    def test_a_loop_tests_at_its_foot(self):
        lines = translate(self.LOOP)
        self.assertNotIn("jmp .L1", lines)
        self.assertTrue(any(line.startswith("jne .Lrotated") for line in lines), lines)

    def test_only_test_and_jump_heads_rotate(self):
        body = self.LOOP.replace("\tcmp #100, r12\n", "\tmov r12, r14\n\tcmp #100, r12\n")
        self.assertIn("jmp .L1", translate(body))

    def test_an_address_in_a_dead_register_becomes_base_plus_index(self):
        # r13 is written again before any read, so the sum need not be made.
        body = ("\tmov r1, r14\n\tadd r13, r14\n\tmov.b #7, 2(r14)\n\tclr r14\n\tret")
        lines = translate(body)
        self.assertIn("movb $7, 2(%bp,%si)", lines)
        self.assertNotIn("addw %si, %cx", lines)

    def test_a_loop_finds_bp_loaded_on_its_way_in(self):
        lines = translate(self.LOOP, result_words=0)
        self.assertEqual(lines.count("movw %sp, %bp"), 1, lines)
        loads = lines.index("movw %sp, %bp")
        self.assertLess(loads, next(k for k, line in enumerate(lines)
                                    if line.startswith(".Lrotated")))

    # Four loops, each inside the one before, each left from its head (three
    # instructions, so not rotated); the innermost reads the frame through
    # BP = SP. Each round of hoisting the loads of BP reaches one loop
    # further out, the fourth the entry, whose other way (.L9) reads through
    # R15, which BP then no longer holds.
    NEST = ("\tmov 0(r15), r13\n\ttst r12\n\tjeq .L9\n"
            ".L1:\n\tmov r12, r11\n\ttst r12\n\tjeq .L8\n\tmov r12, r14\n"
            ".L2:\n\tmov r14, r11\n\ttst r14\n\tjeq .L7\n\tmov r12, r14\n"
            ".L3:\n\tmov r14, r11\n\ttst r14\n\tjeq .L6\n\tmov r12, r14\n"
            ".L4:\n\tmov r14, r11\n\ttst r14\n\tjeq .L5\n"
            "\tadd 2(r1), r13\n\tadd #-1, r14\n\tjmp .L4\n"
            ".L5:\n\tadd #-1, r14\n\tjmp .L3\n"
            ".L6:\n\tadd #-1, r14\n\tjmp .L2\n"
            ".L7:\n\tadd #-1, r12\n\tjmp .L1\n"
            ".L8:\n\tmov r13, r12\n\tcall #g\n\tret\n"
            ".L9:\n\tmov 2(r15), r12\n\tret")

    def test_bp_is_followed_after_the_last_round_of_loads(self):
        lines = translate(self.NEST)
        self.assertEqual(lines[lines.index(".L9:") + 1:], [
            "movw msp430_r15, %bp", "movw 2(%bp), %bx", "ret"])
        # The entry loads BP for all four loops.
        self.assertEqual(lines.count("movw %sp, %bp"), 1, lines)

    def test_a_loops_constants_wait_in_free_registers(self):
        body = self.LOOP.replace("#100, r12", "#1000, r12")
        lines = translate(body, result_words=0)
        loop = lines[next(k for k, line in enumerate(lines) if line.startswith(".Lrotated")):]
        loop = loop[:next(k for k, line in enumerate(loop) if line.startswith("jne"))]
        self.assertFalse([line for line in loop if "$" in line], loop)
        head = lines[:lines.index(".Lrotated_1:")]
        # The byte goes in a register with a byte half.
        # Not in AX, the translator's scratch register.
        self.assertTrue(any(re.fullmatch(r"movw \$1000, (%[bcd]x|%[sd]i)", line)
                            for line in head), head)
        self.assertTrue(any(re.fullmatch(r"movw \$32, %[bcd]x", line) for line in head), head)

    # Loops of one block that call out, with a constant beyond a byte: the
    # call writes R11-R15 and reads its argument in R12, so the constant
    # may wait only in a register that the function saves and does not use.
    CALL_LOOP = ("\tpush r10\n\tclr r10\n.L1:\n\tmov r10, r12\n\tcall #g\n\tinc r10\n"
                 "\tcmp #2000, r10\n\tjne .L1\n\tpop r10\n\tret")
    CALL_LOOPS = [
        ("a call in the loop", CALL_LOOP, "cmpw $2000, %di"),
        ("a call in the loop's head", "\tpush r10\n\tmov r12, r10\n\tcall #g\n.L1:\n\tinc r10\n"
         "\tcmp #2000, r10\n\tjne .L1\n\tmov r10, r12\n\tpop r10\n\tret", "cmpw $2000, %di"),
        ("a saved register that the loop and its head leave alone",
         "\tpush r10\n\tpush r9\n\ttst r12\n\tjeq .L2\n\tclr r10\n.L1:\n\tmov r10, r12\n"
         "\tcall #g\n\tinc r10\n\tcmp #2000, r10\n\tjne .L1\n.L2:\n\tpop r9\n\tpop r10\n\tret",
         "cmpw %dx, %di"),
    ]

    def test_a_loops_constant_keeps_clear_of_what_a_call_uses(self):
        for what, body, compare in self.CALL_LOOPS:
            with self.subTest(what):
                lines = translate(body, callees={"g": 1})
                self.assertIn(compare, lines)
                self.assertEqual([line for line in lines if line.startswith("movw $2000")],
                                 [] if "$" in compare else ["movw $2000, %dx"])

    # Where a rewrite would make a form that the translator does not accept,
    # the instruction stays as written.
    UNACCEPTED = [
        ("a constant compared with a frame word (cmp R,XS)",
         "\tclr r12\n.L1:\n\tinc r12\n\tcmp #1000, 2(r1)\n\tjne .L1\n\tret", "cmpw $1000, 2(%bp)"),
        ("a constant compared with a global (cmp R,M)",
         "\tclr r12\n.L1:\n\tinc r12\n\tcmp #1000, &g\n\tjne .L1\n\tret", "cmpw $1000, g"),
        ("a byte read from a built address (mov.b BI,R)",
         "\tmov r1, r14\n\tadd r13, r14\n\tmov.b 2(r14), r12\n\tret", "addw %si, %cx"),
        ("a word added from a built address (add BI,R)",
         "\tmov r1, r14\n\tadd r13, r14\n\tadd 2(r14), r12\n\tret", "addw %si, %cx"),
    ]

    def test_a_rewrite_makes_only_accepted_forms(self):
        for what, body, kept in self.UNACCEPTED:
            with self.subTest(what):
                self.assertIn(kept, translate(body))

    def test_an_address_still_read_later_is_kept(self):
        body = ("\tmov r1, r14\n\tadd r13, r14\n\tmov.b #7, 2(r14)\n\tmov r14, r12\n\tret")
        self.assertIn("addw %si, %cx", translate(body))


class EarlyReturn(unittest.TestCase):
    FIB = ("\tpush r10\n\tpush r9\n\tmov r12, r10\n\tmov #1, r12\n\tcmp #3, r10\n"
           "\tjl .L2\n\tmov r10, r12\n\tadd #-1, r12\n\tcall #f\n\tmov r12, r9\n"
           "\tmov r10, r12\n\tadd #-2, r12\n\tcall #f\n\tadd r9, r12\n"
           ".L2:\n\tpop r9\n\tpop r10\n\tret")

    def test_a_recursion_tests_before_it_saves_registers(self):
        lines = translate(self.FIB)
        first_push = lines.index("pushw %di")
        early = next(k for k, line in enumerate(lines) if line.startswith("jl .Learly"))
        self.assertLess(early, first_push)
        # The short way sets the result and returns, and saves nothing.
        back = lines[lines.index(".Learly_1:") + 1:]
        self.assertEqual(back[-1], "ret")
        self.assertFalse([line for line in back if line.startswith(("push", "pop"))])

    def test_the_short_way_stays_in_the_functions_code(self):
        # The last function of a file: the blocks after its return hold its
        # end, the file's strings and the section that the linker drops.
        text = ("\t.section .text.f,\"ax\",@progbits\n\t.globl f\n\t.type f,@function\nf:\n"
                f"{self.FIB}\n.Lfunc_end0:\n\t.size f, .Lfunc_end0-f\n"
                "\t.section .rodata.str1.1,\"aMS\",@progbits,1\n.L.str:\n\t.asciz \"x\"\n"
                "\t.section \".note.GNU-stack\",\"\",@progbits\n")
        out, _ = translate_file(text, "case.s", Facts({"f": 1}, {"f": 1}))
        lines = [line.strip() for line in out.splitlines()]
        early = lines.index(".Learly_1:")
        # Right after the restores' return, which nothing falls through.
        self.assertEqual(lines[early - 3:early + 3],
                         ["popw %dx", "popw %di", "ret", ".Learly_1:", "movw %cx, %bx", "ret"])
        self.assertLess(early, lines.index(".Lfunc_end0:"))

    def test_a_function_that_does_not_call_itself_keeps_its_entry(self):
        lines = translate(self.FIB.replace("#f", "#g"))
        self.assertEqual(lines[1], "pushw %di")


class OneProcess(unittest.TestCase):
    # A leaf whose loop gives seven registers other homes; fib's early
    # return then wants two free registers among R11-R15, as the program's
    # homes have them.
    LEAF = ("\tclr r4\n.L1:\n\tadd r5, r4\n\tadd r6, r4\n\tadd r7, r4\n\tadd r8, r4\n"
            "\tadd r11, r4\n\tadd r15, r4\n\tinc r5\n\tcmp r5, r6\n\tjne .L1\n"
            "\tmov r4, r12\n\tret")

    def test_a_file_translates_alike_after_another(self):
        fresh = translate(EarlyReturn.FIB)
        self.assertTrue(any(line.startswith("jl .Learly") for line in fresh), fresh)
        leaf = translate(self.LEAF, name="g")
        self.assertIn("xchgw %dx, msp430_r4", leaf)
        self.assertEqual(translate(EarlyReturn.FIB), fresh)


class Dump(unittest.TestCase):
    def dump(self, body, *passes, options=()):
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "case.s")
            with open(source, "w", encoding="utf-8") as f:
                f.write(f".section .text.f,\"ax\",@progbits\n.globl f\nf:\n{body}\n")
            command = [sys.executable, os.path.join(TOOLCHAIN, "msp430_to_8086.py"), source,
                       "-o", os.path.join(work, "out.s"), *options]
            for name in passes:
                command += ["--dump", name]
            return subprocess.run(command, capture_output=True, text=True)

    # A loop that adds a word of the frame, reached through BP = SP.
    FRAME_LOOP = "\tclr r12\n.L1:\n\tadd 2(r1), r12\n\tcmp #100, r12\n\tjlo .L1\n\tret"

    def test_the_record_is_printed_after_the_pass_named(self):
        done = self.dump(self.FRAME_LOOP, "liveness", "bp")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(re.findall(r"^## after (\S+)", done.stdout, re.M),
                         ["liveness", "liveness", "bp"])
        analysed, solved = done.stdout.split("## after bp")
        # Liveness is there from its pass on; BP only once its pass ran,
        # loaded before the loop and found loaded in it.
        self.assertRegex(analysed, r"add 2\(r1\), r12 +; add XS,R, then r1 r4")
        self.assertNotIn("bp", analysed)
        self.assertIn("block #0, pinned, to .L1, live r1 r4 r5 r6 r7 r8 r9 r10 r13 r14 r15, "
                      "bp out r1, loads bp r1", solved)
        self.assertIn("block #1, to .L1 #2, live r1 r4 r5 r6 r7 r8 r9 r10 r12 r13 r14 r15, "
                      "bp r1, bp out r1", solved)

    def test_the_emitted_code_is_printed_once_there_is_some(self):
        done = self.dump(self.FRAME_LOOP, "bp", "emit")
        self.assertEqual(done.returncode, 0, done.stderr)
        solved, emitted = done.stdout.split("## after emit")
        self.assertNotIn("8086 code", solved)
        code = emitted[emitted.index("  8086 code\n"):].splitlines()[1:]
        self.assertEqual(code, [
            "      .section .text.f,\"ax\",@progbits", "      .globl f", "    f:",
            "      xorw %bx, %bx", "      movw %sp, %bp", "    .L1:", "      addw 2(%bp), %bx",
            "      cmpw $100, %bx", "      jc .L1", "      ret"])

    def test_an_unknown_pass_is_refused(self):
        done = self.dump("\tret", "fold")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("invalid choice: 'fold'", done.stderr)

    def test_a_pass_that_the_options_leave_out_is_refused(self):
        # A dump that could never be printed would pass for an empty record.
        done = self.dump("\tret", "bp", "homes", options=["--as-written"])
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("--dump homes: --as-written leaves that pass out", done.stderr)
        self.assertEqual(done.stdout, "")


class Options(unittest.TestCase):
    """Options that would be ignored, or fail, with --homes and --forms
    (which translate nothing) are refused with a usage message."""
    CASES = [
        (["--homes"], "--homes: an output (-o) is needed"),
        (["--homes", "-o", "{out}", "--dump", "bp"], "--dump: --homes translates nothing"),
        (["--homes", "-o", "{out}", "--as-written"], "--as-written: --homes translates nothing"),
        (["--forms", "--dump", "emit"], "--dump: --forms translates nothing"),
        (["--forms", "--as-written"], "--as-written: --forms translates nothing"),
    ]

    def test_each_is_refused_and_writes_nothing(self):
        for options, message in self.CASES:
            with self.subTest(options=options), tempfile.TemporaryDirectory() as work:
                out = os.path.join(work, "out.s")
                done = subprocess.run(
                    [sys.executable, os.path.join(TOOLCHAIN, "msp430_to_8086.py"),
                     *(o.format(out=out) for o in options)], capture_output=True, text=True)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(f"error: {message}", done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertFalse(os.path.exists(out))


class AsWritten(unittest.TestCase):
    """Code whose shape is the measure (the CPU kernels) keeps it: each case
    is a rewrite that the translator makes otherwise, and what shows it."""
    LOOP = Rewrites.LOOP.replace("#100, r12", "#1000, r12")
    CASES = [
        ("the loop's test stays at its head", LOOP, lambda lines: "jmp .L1" in lines),
        ("no label of a rotated loop", LOOP,
         lambda lines: not any(line.startswith(".Lrotated") for line in lines)),
        ("constants stay in the instructions", LOOP,
         lambda lines: "cmpw $1000, %bx" in lines and "movb $32, (%si)" in lines),
        ("registers keep their homes", LOOP, lambda lines: not any(
            line.startswith("xchgw") for line in lines)),
        ("no base-plus-index address", ("\tmov r1, r14\n\tadd r13, r14\n\tmov.b #7, 2(r14)\n"
                                        "\tclr r14\n\tret"),
         lambda lines: "addw %si, %cx" in lines),
        ("a recursion saves its registers first", EarlyReturn.FIB,
         lambda lines: lines[1] == "pushw %di" and not any(".Learly" in line for line in lines)),
        # A loop of one block as the compiler wrote it (its test at its
        # foot), whose constant the rewrites would keep in a free register.
        ("a loop's constant stays in its comparison",
         "\tclr r12\n.L1:\n\tinc r12\n\tcmp #1000, r12\n\tjne .L1\n\tret",
         lambda lines: "cmpw $1000, %bx" in lines),
    ]

    def test_no_rewrite_for_speed(self):
        for what, body, holds in self.CASES:
            with self.subTest(what):
                self.assertTrue(holds(translate(body, result_words=0, as_written=True)), what)
                self.assertFalse(holds(translate(body, result_words=0)), what)

    def test_the_rewrites_left_out_are_passes(self):
        # A name that is no pass would leave a rewrite in, unseen.
        self.assertLessEqual(pipeline.SPEED_REWRITES, set(pipeline.PASS_NAMES))


class Results(unittest.TestCase):
    IR = """
define dso_local void @none() #0 {
define dso_local i16 @word(i16 noundef %0) #0 {
define dso_local i32 @pair(i16 %0) {
define dso_local double @four(double %0) {
define internal noundef zeroext i1 @_ZL4flagv() {
define dso_local i8* @pointer() {
define dso_local void @record(%struct.R* noalias sret(%struct.R) align 2 %0) {
define dso_local { i16, i16 } @unknown() {
"""

    def test_each_function_returns_what_its_type_takes(self):
        self.assertEqual(facts_from_ir(self.IR).results, {
            "none": 0, "word": 1, "pair": 2, "four": 4, "_ZL4flagv": 1, "pointer": 1,
            "record": 1, "unknown": 4})

    def test_each_callee_takes_the_words_of_its_arguments(self):
        ir = self.IR + (
            "declare dso_local void @g(i16 noundef, i32 noundef, void ()* nocapture) #2\n"
            "declare dso_local i16 @h(i8*, ...) #2\n"
            "declare dso_local void @k(%struct.R* byval(%struct.R) align 2) #2\n")
        self.assertEqual(facts_from_ir(ir).arguments, {
            "none": 0, "word": 1, "pair": 1, "four": 4, "_ZL4flagv": 0, "pointer": 0,
            "record": 1, "unknown": 0, "g": 4, "h": 4, "k": 4})

    def test_a_void_leaf_may_leave_r12_to_r15_as_it_likes(self):
        # With no result, r12 is dead at the return and its sum need not
        # be made; with a result, it is the result.
        body = "\tmov r1, r12\n\tadd r13, r12\n\tmov.b #1, 0(r12)\n\tret"
        text = (".section .text.f,\"ax\",@progbits\n.globl f\n.type f,@function\nf:\n" + body)
        void_out, _ = translate_file(text, "case.s", Facts({"f": 0}, {}))
        wide_out, _ = translate_file(text, "case.s", Facts({"f": 4}, {}))
        self.assertNotIn("addw", void_out)
        self.assertIn("addw", wide_out)


if __name__ == "__main__":
    unittest.main()
