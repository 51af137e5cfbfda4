#!/usr/bin/env python3
"""Reads the 80x25 text screen of a DOS emulator's window, cell by cell.

The emulator runs on a private Xvfb server whose screen is kept in a file
(Xvfb -fbdir), in XWD format. Its window shows the text page pixel for pixel
(no scaler, no aspect correction), so each cell is a block of the character
cell size, drawn in two colours: the glyph's pixels in the attribute's
foreground colour, the others in its background colour; the blinking cursor
adds its bar in the foreground colour while it is on.

How the emulator draws is learnt from a calibration screen (tools/dosbox/
charset.S) drawn in the same emulator: the glyph of every character code, the
two colours of every attribute 00h to 7Fh and the cursor's bar. With those, a
screen is read back as characters and attributes, and a golden screen
(character and attribute per cell) is drawn the way the emulator would draw
it and compared with the window pixel by pixel, so that cells that look alike
(a blank and a full block in the opposite colours, say) are neither told
apart nor confused.

Geometry arguments are the window's WIDTHxHEIGHT+X+Y on the server's screen.
Text dumps (tools/dosbox/scrdump.S) hold the 4000 bytes of the text page, then
the video mode and the cursor row and column. Golden files hold one line per
row: the row number, then the 80 character codes and the 80 attributes in
hex (tools/golden_print.cpp).

Only the standard library is used.
"""

import json
import re
import struct
import sys
import time
import zlib

ROWS, COLS = 25, 80
DUMP_SIZE = ROWS * COLS * 2 + 3
MAX_SHOWN_PROBLEMS = 12

# The attributes the program uses, in colour and in monochrome: of cells
# that look alike, these are named first.
PROGRAM_ATTRS = (0x17, 0x1E, 0x74, 0x70, 0x07, 0x0F)

# Where the calibration screen puts things (tools/dosbox/charset.S).
CODES_ROW, ATTRS_ROW, CURSOR_CELL = 0, 5, (8, 0)
CALIBRATION_ATTR = 0x07

# Code page 437 as shown: the control codes have glyphs on a PC screen.
CP437_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_char(code):
    if code < 0x20:
        return CP437_LOW[code]
    if code == 0x7F:
        return "⌂"
    return bytes([code]).decode("cp437")


# --- The window's pixels --------------------------------------------------


class Frame:
    """The window's part of one snapshot of the server's screen."""

    def __init__(self, path, geometry):
        match = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", geometry)
        if not match:
            raise SystemExit(f"bad geometry {geometry!r}")
        self.width, self.height, self.x, self.y = map(int, match.groups())
        with open(path, "rb") as f:
            data = f.read()
        header = struct.unpack(">25I", data[:100])
        header_size, bits_per_pixel, self.line_bytes = header[0], header[11], header[12]
        if bits_per_pixel != 32:
            raise SystemExit(f"{path}: {bits_per_pixel} bits a pixel, expected 32")
        self.lsb_first = header[7] == 0
        self.data = data
        self.pixels_at = header_size + header[19] * 12  # after the colour map
        self.cell_w = self.width // COLS
        self.cell_h = self.height // ROWS

    def cell_bytes(self, row, col):
        """The cell's pixels, 4 bytes each, row by row."""
        left = self.pixels_at + (self.x + col * self.cell_w) * 4
        top = self.y + row * self.cell_h
        span = self.cell_w * 4
        starts = (left + (top + y) * self.line_bytes for y in range(self.cell_h))
        return b"".join(self.data[at:at + span] for at in starts)

    def rgb_rows(self):
        """The window as rows of RGB bytes."""
        rows = []
        for y in range(self.height):
            start = self.pixels_at + (self.y + y) * self.line_bytes + self.x * 4
            line = self.data[start:start + self.width * 4]
            out = bytearray(self.width * 3)
            if self.lsb_first:
                out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
            else:
                out[0::3], out[1::3], out[2::3] = line[1::4], line[2::4], line[3::4]
            rows.append(bytes(out))
        return rows


def pixels_of(cell):
    return [cell[i:i + 4] for i in range(0, len(cell), 4)]


def mask_of(pixels, colour):
    """The cell's pixels of one colour as bits, the top left pixel highest."""
    return int("".join("1" if p == colour else "0" for p in pixels), 2)


# --- What the calibration screen teaches ------------------------------------


def preference(code):
    """Of glyphs that look the same, the one to name: printable ASCII first."""
    return (0 if 0x20 <= code < 0x7F else 1, code)


class Font:
    """Glyphs, attribute colours and the cursor as one emulator draws them."""

    def __init__(self, learnt):
        self.cell_w, self.cell_h = learnt["cell"]
        self.size = self.cell_w * self.cell_h
        self.glyphs = learnt["glyphs"]
        self.cursor = learnt["cursor"]  # the bar's pixels as a mask; 0 if never seen
        self.fg = [bytes.fromhex(c) for c in learnt["fg"]]
        self.bg = [bytes.fromhex(c) for c in learnt["bg"]]
        self.full = (1 << self.size) - 1
        self.codes_by_mask = {}
        self.codes_under_cursor = {}
        for code in sorted(range(256), key=preference):
            self.codes_by_mask.setdefault(self.glyphs[code], code)
            self.codes_under_cursor.setdefault(self.glyphs[code] | self.cursor, code)
        self.rendered = {}

    def render(self, code, attr, cursor=False):
        """The pixels of a cell as this emulator draws it."""
        key = (code, attr, cursor)
        if key not in self.rendered:
            mask = self.glyphs[code] | (self.cursor if cursor else 0)
            fg, bg = self.fg[attr], self.bg[attr]
            self.rendered[key] = b"".join(
                fg if mask >> (self.size - 1 - i) & 1 else bg for i in range(self.size))
        return self.rendered[key]


def learn_colours(frame):
    """Each attribute's colours, from the left half block drawn in it."""
    fg, bg = [], []
    middle = (frame.cell_h // 2) * frame.cell_w
    for attr in range(128):
        pixels = pixels_of(frame.cell_bytes(ATTRS_ROW + attr // 64, attr % 64))
        fg.append(pixels[middle + 1])
        bg.append(pixels[middle + frame.cell_w - 2])
    return fg, bg


def learn_glyphs(frame, fg, bg):
    glyphs = []
    for code in range(256):
        pixels = pixels_of(frame.cell_bytes(CODES_ROW + code // 64, code % 64))
        if set(pixels) - {fg, bg}:
            raise ValueError(f"code {code:02X}h has colours outside attribute 07h")
        glyphs.append(mask_of(pixels, fg))
    return glyphs


def check_learnt(font):
    """A screen that is not the calibration screen does not pass for one."""
    if font.glyphs[0x20] != 0 or font.glyphs[0xDB] != font.full:
        raise ValueError("blank or full block not where expected")
    if len(set(font.glyphs[ord("A"):ord("Z") + 1])) != 26:
        raise ValueError("the capitals are not 26 distinct glyphs")
    if font.fg[0x07] == font.bg[0x07] or font.fg[0x70] != font.bg[0x07]:
        raise ValueError("attributes 07h and 70h are not each other's reverse")


def learn(frame, cursor):
    fg, bg = learn_colours(frame)
    learnt = {
        "cell": [frame.cell_w, frame.cell_h],
        "glyphs": learn_glyphs(frame, fg[CALIBRATION_ATTR], bg[CALIBRATION_ATTR]),
        "cursor": cursor,
        "fg": [c.hex() for c in fg],
        "bg": [c.hex() for c in bg],
    }
    check_learnt(Font(learnt))
    return learnt


def calibration_cells(frame):
    """Every cell of the calibration screen but the cursor's."""
    return [frame.cell_bytes(r, c) for r in range(ROWS) for c in range(COLS)
            if (r, c) != CURSOR_CELL]


def watch_calibration(fb, geometry, seconds):
    """Frames of the calibration screen, every 50 ms for a while: (a frame
    whose cells stood still, the cursor's mask or 0 if it never showed)."""
    deadline = time.monotonic() + seconds
    steady, previous, cursor = None, None, 0
    while time.monotonic() < deadline:
        frame = Frame(fb, geometry)
        cells = calibration_cells(frame)
        if cells == previous:
            steady = frame
        previous = cells
        pixels = pixels_of(frame.cell_bytes(*CURSOR_CELL))
        if len(set(pixels)) == 2:
            fg, _ = learn_colours(frame)
            cursor = mask_of(pixels, fg[CALIBRATION_ATTR])
        if steady and cursor:
            break
        time.sleep(0.05)
    return steady, cursor


# --- Reading a screen back ------------------------------------------------


class Reader:
    """Turns cells of the window into characters and attributes."""

    def __init__(self, font, preferred_attrs=PROGRAM_ATTRS):
        self.font = font
        self.preferred = list(dict.fromkeys(
            [a for a in preferred_attrs if a < 128] + list(range(128))))
        self.rank = {}
        self.by_colours = {}
        for rank, attr in reversed(list(enumerate(self.preferred))):
            self.rank[attr] = rank
            self.by_colours[font.fg[attr], font.bg[attr]] = attr
        self.cache = {}

    def two_colours(self, pixels, colours):
        """(code, attr, under_cursor) of a cell in two colours, or None."""
        best = None
        for fg, bg in (colours, colours[::-1]):
            attr = self.by_colours.get((fg, bg))
            if attr is None:
                continue
            mask = mask_of(pixels, fg)
            for cursor, codes in ((False, self.font.codes_by_mask),
                                  (True, self.font.codes_under_cursor)):
                code = codes.get(mask)
                if code is not None and (best is None or self.rank[attr] < best[0]):
                    best = (self.rank[attr], code, attr, cursor)
                    break
        return best[1:] if best else None

    def cell(self, data):
        """("solid", colour), ("cell", code, attr, under_cursor) or ("unknown",)."""
        if data not in self.cache:
            pixels = pixels_of(data)
            colours = list(dict.fromkeys(pixels))
            found = self.two_colours(pixels, colours) if len(colours) == 2 else None
            if len(colours) == 1:
                self.cache[data] = ("solid", colours[0])
            else:
                self.cache[data] = ("cell",) + found if found else ("unknown",)
        return self.cache[data]

    def solid(self, colour, context):
        """A one-colour cell: a blank, or a full block, in the row's attribute
        where that explains it, else in the first attribute that does; None
        for a colour that no attribute has."""
        attrs = ([context] if context is not None else []) + self.preferred
        for attr in attrs:
            if self.font.bg[attr] == colour:
                return 0x20, attr, False
            if self.font.fg[attr] == colour and attr == context:
                return 0xDB, attr, False
        return next(((0xDB, a, False) for a in attrs if self.font.fg[a] == colour), None)

    def row(self, frame, row):
        cells = [self.cell(frame.cell_bytes(row, col)) for col in range(COLS)]
        context = next((c[2] for c in cells if c[0] == "cell"), None)
        decoded = []
        for c in cells:
            if c[0] == "cell":
                context = c[2]
                decoded.append(c[1:])
            else:
                decoded.append(self.solid(c[1], context) if c[0] == "solid" else None)
        return decoded

    def screen(self, frame):
        """25 rows of (code, attr, under_cursor), None where a cell cannot be
        read."""
        return [self.row(frame, r) for r in range(ROWS)]


def screen_text(rows):
    return ["".join("¤" if c is None else cp437_char(c[0]) for c in row) for row in rows]


def cursor_cells(rows):
    return [(r, c) for r, row in enumerate(rows) for c, cell in enumerate(row)
            if cell is not None and cell[2]]


def same_screen(a, b):
    """Two readings agree, the blinking cursor's cell aside."""
    differ = [(r, c) for r in range(ROWS) for c in range(COLS)
              if a[r][c] is None or b[r][c] is None or a[r][c][:2] != b[r][c][:2]]
    return not differ or (len(differ) == 1 and differ[0] in cursor_cells(a) + cursor_cells(b))


# --- Golden screens -------------------------------------------------------


def read_golden(path):
    """{row: [(code, attr)] * 80} from a golden file."""
    golden = {}
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            row, chars, attrs = line.split()
            chars, attrs = bytes.fromhex(chars), bytes.fromhex(attrs)
            if len(chars) != COLS or len(attrs) != COLS:
                raise SystemExit(f"{path}: row {row} is not {COLS} cells")
            golden[int(row)] = list(zip(chars, attrs))
    if not golden:
        raise SystemExit(f"{path}: no rows")
    return golden


def describe(cell):
    if cell is None:
        return "an unreadable cell"
    return f"{cell[0]:02X}h '{cp437_char(cell[0])}' in {cell[1]:02X}h"


def compare_window(frame, font, golden):
    """(messages for every cell that the window does not show as golden, the
    cells where the cursor was seen)."""
    attrs = sorted({a for cells in golden.values() for _, a in cells})
    reader = Reader(font, attrs)
    problems, cursors = [], []
    for row, cells in sorted(golden.items()):
        for col, (code, attr) in enumerate(cells):
            if attr >= 128:
                problems.append(f"({row},{col}) golden attribute {attr:02X}h blinks")
                continue
            actual = frame.cell_bytes(row, col)
            if actual == font.render(code, attr):
                continue
            if font.cursor and actual == font.render(code, attr, cursor=True):
                cursors.append((row, col))
                continue
            shown = reader.row(frame, row)[col]
            problems.append(f"({row},{col}) shows {describe(shown)}, golden {describe((code, attr))}")
    if len(cursors) > 1:
        problems.append(f"the cursor's bar in {len(cursors)} cells: {cursors}")
    return problems, cursors


def compare_dump(dump, golden):
    problems = []
    for row, cells in sorted(golden.items()):
        for col, expected in enumerate(cells):
            at = (row * COLS + col) * 2
            actual = (dump[at], dump[at + 1])
            if actual != expected:
                problems.append(f"({row},{col}) holds {describe(actual)}, golden {describe(expected)}")
    return problems


def dump_rows(dump):
    return [[(dump[(r * COLS + c) * 2], dump[(r * COLS + c) * 2 + 1]) for c in range(COLS)]
            for r in range(ROWS)]


def read_dump(path):
    with open(path, "rb") as f:
        dump = f.read()
    if len(dump) != DUMP_SIZE:
        raise SystemExit(f"{path}: {len(dump)} bytes, expected {DUMP_SIZE}")
    return dump


def report(problems):
    for p in problems[:MAX_SHOWN_PROBLEMS]:
        print(f"  {p}")
    if len(problems) > MAX_SHOWN_PROBLEMS:
        print(f"  ... {len(problems) - MAX_SHOWN_PROBLEMS} more")
    return 1 if problems else 0


def load_font(path):
    with open(path) as f:
        return Font(json.load(f))


# --- Commands -------------------------------------------------------------


def cmd_learn(fb, geometry, out):
    """Learns from the calibration screen once it stands still (and, within
    two seconds, the cursor has shown)."""
    frame, cursor = watch_calibration(fb, geometry, 2.0)
    if frame is None:
        print("calibration: the screen did not stand still")
        return 1
    try:
        learnt = learn(frame, cursor)
    except ValueError as e:
        print(f"calibration: {e}")
        return 1
    with open(out, "w") as f:
        json.dump(learnt, f)
    if not cursor:
        print("calibration: the cursor never showed; a cell under it will not read")
    return 0


def cmd_text(fb, geometry, font_path):
    print("\n".join(screen_text(Reader(load_font(font_path)).screen(Frame(fb, geometry)))))
    return 0


def shows(lines, text):
    """The screen shows the text: "!TEXT" that it does not show TEXT,
    "~REGEX" that a row matches REGEX."""
    if text.startswith("!"):
        return not any(text[1:] in line for line in lines)
    if text.startswith("~"):
        return any(re.search(text[1:], line) for line in lines)
    return any(text in line for line in lines)


def cmd_wait(fb, geometry, font_path, seconds, *texts):
    """Waits until the screen shows every text (see shows) and two readings
    0.15 s apart agree, or with --moving as the first text, until one reading
    shows them; prints the screen. Fails on the time limit."""
    moving = texts[:1] == ("--moving",)
    texts = texts[1:] if moving else texts
    reader = Reader(load_font(font_path))
    deadline = time.monotonic() + float(seconds)
    previous, rows = None, None
    while time.monotonic() < deadline:
        rows = reader.screen(Frame(fb, geometry))
        lines = screen_text(rows)
        if all(shows(lines, t) for t in texts) and (
                moving or previous and same_screen(rows, previous)):
            print("\n".join(lines))
            return 0
        previous = rows
        time.sleep(0.15)
    print(f"time limit: {' | '.join(texts)} not seen; the screen:")
    print("\n".join(screen_text(rows or [])))
    return 1


def cmd_cursor(fb, geometry, font_path, seconds="2"):
    """The cell under the cursor's bar, "ROW COL", once the blinking cursor
    shows (fails if it does not within the time)."""
    reader = Reader(load_font(font_path))
    deadline = time.monotonic() + float(seconds)
    while time.monotonic() < deadline:
        cells = cursor_cells(reader.screen(Frame(fb, geometry)))
        if cells:
            print(*cells[0])
            return 0
        time.sleep(0.04)
    return 1


def cmd_compare(fb, geometry, font_path, golden_path):
    problems, _ = compare_window(Frame(fb, geometry), load_font(font_path),
                                 read_golden(golden_path))
    return report(problems)


def cmd_compare_dump(dump_path, golden_path):
    return report(compare_dump(read_dump(dump_path), read_golden(golden_path)))


def cmd_compare_window_dump(fb, geometry, font_path, dump_path):
    """The window against a text dump of the same screen: every cell."""
    golden = dict(enumerate(dump_rows(read_dump(dump_path))))
    problems, _ = compare_window(Frame(fb, geometry), load_font(font_path), golden)
    return report(problems)


def cmd_dump_text(dump_path):
    dump = read_dump(dump_path)
    print("\n".join(screen_text([[c + (False,) for c in row] for row in dump_rows(dump)])))
    print(f"mode {dump[4000]} cursor {dump[4001]} {dump[4002]}")
    return 0


def cmd_dump_info(dump_path):
    """The mode, the cursor row and the cursor column of a dump."""
    dump = read_dump(dump_path)
    print(dump[4000], dump[4001], dump[4002])
    return 0


def cmd_png(fb, geometry, out):
    frame = Frame(fb, geometry)
    raw = b"".join(b"\0" + row for row in frame.rgb_rows())

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", frame.width, frame.height, 8, 2, 0, 0, 0)
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    return 0


COMMANDS = {
    "learn": cmd_learn,
    "text": cmd_text,
    "wait": cmd_wait,
    "cursor": cmd_cursor,
    "compare": cmd_compare,
    "compare-dump": cmd_compare_dump,
    "compare-window-dump": cmd_compare_window_dump,
    "dump-text": cmd_dump_text,
    "dump-info": cmd_dump_info,
    "png": cmd_png,
}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        raise SystemExit(f"usage: {sys.argv[0]} {'|'.join(COMMANDS)} ARGUMENTS...")
    sys.exit(COMMANDS[sys.argv[1]](*sys.argv[2:]))
