#!/usr/bin/env python3
"""Writes the decoder tables of our PC BIOS as assembly: the table directory (image offset 3,
one 32-bit linear address per table) followed by the tables themselves.

The interpreter maps an opcode byte to an opcode id (table 51), the id to a class (8), a
sub-function (14), flag rules (15-17) and a length (18-20). Ids the interpreter substitutes
itself keep fixed numbers; the others are handed out here."""
import sys

LOAD = 0xF0100  # linear address of image offset 0

# Row: class, extra, length, per-width, disp factor, szp, af/of arithmetic, clear cf/of.
def row(cls, extra=0, ln=1, wid=0, fac=0, szp=0, arith=0, logic=0):
    return (cls, extra, ln, wid, fac, szp, arith, logic)

NOCLASS = 49
ALU = [  # extra, szp, arith, logic
    (0, 1, 1, 0), (1, 1, 0, 1), (2, 1, 0, 0), (3, 1, 0, 0),
    (4, 1, 0, 1), (5, 1, 1, 0), (6, 1, 0, 1), (7, 1, 1, 0)]

# Ids the interpreter sets: ALU with an immediate (17 + operation; 19 doubles for MUL, IMUL,
# shifts and INC/DEC of FE/FF, 22 for NEG, 21 for TEST), 57 INC/DEC r16, 67 indirect jumps,
# 76 interrupt entry, 92 CMPS/SCAS.
fixed = {}
for op, (ex, szp, ar, lo) in enumerate(ALU):
    fixed[17 + op] = row(9, ex, 2, 0, 1, szp, ar, lo)
fixed[57] = row(2, 0, 1, 0, 0, 1, 0, 0)
fixed[67] = row(5, 0, 0)
fixed[76] = row(NOCLASS, 0, 0)
fixed[92] = row(18, 0, 1, 0, 0, 1, 1, 0)

ops = {}
for op, (ex, szp, ar, lo) in enumerate(ALU):
    base = op * 8
    for k in range(4):
        ops[base + k] = row(9, ex, 2, 0, 1, szp, ar, lo)
    ops[base + 4] = row(7, ex, 2)  # the class fixes length and id itself
    ops[base + 5] = row(7, ex, 2)
for b, seg in ((0x06, 8), (0x0E, 9), (0x16, 10), (0x1E, 11)):
    ops[b] = row(25, seg)
for b, seg in ((0x07, 8), (0x17, 10), (0x1F, 11)):
    ops[b] = row(26, seg)
ops[0x0F] = row(48, 0, 2)
for b, seg in ((0x26, 8), (0x2E, 9), (0x36, 10), (0x3E, 11)):
    ops[b] = row(27, seg)
DAA_BASE, DAS_BASE = 27, 39  # tables 26..37 and 38..49
ops[0x27] = row(28, DAA_BASE, 1, 0, 0, 1)
ops[0x2F] = row(28, DAS_BASE, 1, 0, 0, 1)
ops[0x37] = row(29, 2)
ops[0x3F] = row(29, 0)
for b in range(0x40, 0x48):
    ops[b] = row(2, 0)  # INC r16
for b in range(0x48, 0x50):
    ops[b] = row(2, 1)  # DEC r16
for b in range(0x50, 0x58):
    ops[b] = row(3)
for b in range(0x58, 0x60):
    ops[b] = row(4)
for b in range(0x60, 0x70):
    ops[b] = row(NOCLASS, 0, 1)
for b in range(0x70, 0x80):
    ops[b] = row(0, 0, 2)
for b in range(0x80, 0x84):
    ops[b] = row(8, 0, 2)  # id replaced by 17 + reg
ops[0x84] = ops[0x85] = row(15, 0, 2, 0, 1, 1, 0, 1)
ops[0x86] = ops[0x87] = row(24, 0, 2, 0, 1)
for b in range(0x88, 0x8C):
    ops[b] = row(9, 8, 2, 0, 1)
for b in range(0x8C, 0x90):
    ops[b] = row(10, 0, 2, 0, 1)
for b in range(0x90, 0x98):
    ops[b] = row(16)
ops[0x98] = row(30)
ops[0x99] = row(31)
ops[0x9A] = row(32, 0, 0)
ops[0x9B] = row(NOCLASS, 0, 1)
ops[0x9C] = row(33)
ops[0x9D] = row(34)
ops[0x9E] = row(35)
ops[0x9F] = row(36)
for b in range(0xA0, 0xA4):
    ops[b] = row(11, 0, 1, 0, 1)
ops[0xA4] = ops[0xA5] = row(17, 0)
ops[0xA6] = ops[0xA7] = row(18, 0)
ops[0xA8] = ops[0xA9] = row(47, 0, 1, 1, 0, 1, 0, 1)
ops[0xAA] = ops[0xAB] = row(17, 1)
ops[0xAC] = ops[0xAD] = row(17, 2)
ops[0xAE] = ops[0xAF] = row(18, 1)
for b in range(0xB0, 0xC0):
    ops[b] = row(1, 0, 1, 1)
ops[0xC0] = ops[0xC1] = row(NOCLASS, 0, 1)
ops[0xC2] = ops[0xC3] = row(19, 0, 0)
ops[0xC4] = row(37, 8, 2, 0, 1)
ops[0xC5] = row(37, 11, 2, 0, 1)
ops[0xC6] = ops[0xC7] = row(20, 0, 2, 1, 1)
ops[0xC8] = ops[0xC9] = row(NOCLASS, 0, 1)
ops[0xCA] = ops[0xCB] = row(19, 1, 0)
ops[0xCC] = row(38, 0, 0)
ops[0xCD] = row(39, 0, 0)
ops[0xCE] = row(40, 0, 0)
ops[0xCF] = row(19, 3, 0)
for b in range(0xD0, 0xD4):
    ops[b] = row(12, 0, 2, 0, 1)
ops[0xD4] = row(41, 0, 2, 0, 0, 1)
ops[0xD5] = row(42, 0, 2, 0, 0, 1)
ops[0xD6] = row(43)
ops[0xD7] = row(44)
for b in range(0xD8, 0xE0):
    ops[b] = row(NOCLASS, 0, 2, 0, 1)
for b in range(0xE0, 0xE4):
    ops[b] = row(13, 0, 2)
ops[0xE4] = ops[0xE5] = row(21, 0, 2)
ops[0xE6] = ops[0xE7] = row(22, 0, 2)
for b in range(0xE8, 0xEC):
    ops[b] = row(14, 0, 0)
ops[0xEC] = ops[0xED] = row(21, 1, 1)
ops[0xEE] = ops[0xEF] = row(22, 1, 1)
ops[0xF0] = ops[0xF1] = ops[0xF4] = row(NOCLASS, 0, 1)
ops[0xF2] = ops[0xF3] = row(23)
ops[0xF5] = row(45)
ops[0xF6] = ops[0xF7] = row(6, 21, 2, 0, 1)  # TEST takes extra 21 as its id
for b, flag, v in ((0xF8, 40, 0), (0xF9, 40, 1), (0xFA, 46, 0), (0xFB, 46, 1), (0xFC, 47, 0), (0xFD, 47, 1)):
    ops[b] = row(46, 2 * flag + v)
ops[0xFE] = ops[0xFF] = row(5, 0, 2, 0, 1)
assert sorted(ops) == list(range(256))

# Hand out ids: one per distinct row. FE/FF need bit 2 set, INC/DEC r16 bit 2 clear.
ids = dict(fixed)
row_id = {}
def take(r, want_bit2=None):
    for i in range(256):
        if i in ids:
            continue
        if want_bit2 is not None and bool(i & 4) != want_bit2:
            continue
        ids[i] = r
        row_id[r] = i
        return i
    raise SystemExit("out of opcode ids")
take(ops[0xFE], True)
take(ops[0x40], False)
take(ops[0x48], False)
opcode_id = []
for b in range(256):
    r = ops[b]
    if r not in row_id:
        take(r)
    opcode_id.append(row_id[r])

def col(k):
    return [ids.get(i, row(NOCLASS, 0, 1))[k] for i in range(256)]

tables = {}
R_AX, R_CX, R_DX, R_BX, R_SP, R_BP, R_SI, R_DI, R_ES, R_CS, R_SS, R_DS, R_ZERO = range(13)
ea = [(R_BX, R_SI, R_DS), (R_BX, R_DI, R_DS), (R_BP, R_SI, R_SS), (R_BP, R_DI, R_SS),
      (R_SI, R_ZERO, R_DS), (R_DI, R_ZERO, R_DS), (R_BP, R_ZERO, R_SS), (R_BX, R_ZERO, R_DS)]
tables[0] = [e[0] for e in ea]
tables[1] = [e[1] for e in ea]
tables[2] = [1] * 8
tables[3] = [e[2] for e in ea]
mod0 = list(ea)
mod0[6] = (R_ZERO, R_ZERO, R_DS)
tables[4] = [e[0] for e in mod0]
tables[5] = [e[1] for e in mod0]
tables[6] = [0, 0, 0, 0, 0, 0, 1, 0]
tables[7] = [e[2] for e in mod0]
tables[8] = col(0)
tables[14] = col(1)
tables[15] = col(5)
tables[16] = col(6)
tables[17] = col(7)
tables[18] = col(2)
tables[19] = col(3)
tables[20] = col(4)
CF, PF, AF, ZF, SF, TF, IF, DF, OF = range(40, 49)
Z = 2 * R_ZERO  # a byte of the zero word
conds = [(OF, Z, Z, Z), (CF, Z, Z, Z), (ZF, Z, Z, Z), (CF, ZF, Z, Z),
         (SF, Z, Z, Z), (PF, Z, Z, Z), (Z, Z, SF, OF), (ZF, Z, SF, OF)]
for t in range(4):
    tables[21 + t] = [c[t] for c in conds]
tables[25] = [0, 2, 4, 6, 7, 8, 9, 10, 11]
tables[50] = [1 - bin(v).count("1") % 2 for v in range(256)]
tables[51] = opcode_id

def daa(al, af, cf, sub):
    old_al, old_cf = al, cf
    new_cf = 0
    if (al & 0x0F) > 9 or af:
        al = (al - 6 if sub else al + 6)
        new_cf = old_cf or al < 0 or al > 0xFF
        al &= 0xFF
        af = 1
    else:
        af = 0
    if old_al > 0x99 or old_cf:
        al = (al - 0x60 if sub else al + 0x60) & 0xFF
        new_cf = 1
    return al, int(bool(new_cf)), af

for base, sub in ((DAA_BASE, False), (DAS_BASE, True)):
    for af in (0, 1):
        for cf in (0, 1):
            k = base + 3 * af + 6 * cf
            res = [daa(al, af, cf, sub) for al in range(256)]
            tables[k - 1] = [r[0] for r in res]
            tables[k] = [r[1] for r in res]
            tables[k + 1] = [r[2] for r in res]

COUNT = 52
out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w")
w = out.write
w("# Made by make_tables.py: the decoder's table directory and tables.\n")
w("tables_dir:\n")
for i in range(COUNT):
    if i in tables:
        w(f"  .long 0x{LOAD:X} + (table_{i} - bios_start)\n")
    else:
        w("  .long 0\n")
for i in sorted(tables):
    w(f"table_{i}:\n")
    data = tables[i]
    for j in range(0, len(data), 16):
        w("  .byte " + ", ".join(str(v) for v in data[j:j + 16]) + "\n")
