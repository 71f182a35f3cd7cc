#!/usr/bin/env python3
"""Runs single 8086 instructions on Unicorn (an independent x86 emulator) for the emulated
PC's tests. Input lines: code (hex), then ax cx dx bx sp bp si di flags (hex). Each runs at
1000:0100 with DS 2000, ES 3000, SS 4000 over a fixed byte pattern in 20000..5FFFF.
Output lines: "ok" and ax cx dx bx sp bp si di es cs ss ds ip flags (hex), then the changed
pattern bytes as address:value; or "skip" when the instruction faulted or Unicorn refused it.
Exit status 3 when Unicorn is not installed."""
import sys

try:
    from unicorn import Uc, UcError, UC_ARCH_X86, UC_MODE_16, UC_HOOK_INTR
    from unicorn import x86_const as X
except ImportError:
    sys.exit(3)

LO, HI = 0x20000, 0x60000
pattern = bytes(((a * 7 + (a >> 8) * 13 + 1) & 0xFF) for a in range(LO, HI))
REGS = [X.UC_X86_REG_AX, X.UC_X86_REG_CX, X.UC_X86_REG_DX, X.UC_X86_REG_BX,
        X.UC_X86_REG_SP, X.UC_X86_REG_BP, X.UC_X86_REG_SI, X.UC_X86_REG_DI]
OUT = REGS + [X.UC_X86_REG_ES, X.UC_X86_REG_CS, X.UC_X86_REG_SS, X.UC_X86_REG_DS, X.UC_X86_REG_IP]

mu = Uc(UC_ARCH_X86, UC_MODE_16)
mu.mem_map(0, 0x110000)
mu.mem_write(LO, pattern)
faulted = [False]

def on_intr(uc, n, user):
    faulted[0] = True
    uc.emu_stop()

mu.hook_add(UC_HOOK_INTR, on_intr)
out = []
for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    code = bytes.fromhex(f[0])
    vals = [int(v, 16) for v in f[1:]]
    mu.mem_write(0x10100, code + b"\x90" * 8)
    mu.ctl_remove_cache(0x10100, 0x10200)  # the same address holds new code each time
    for r, v in zip(REGS, vals[:8]):
        mu.reg_write(r, v)
    mu.reg_write(X.UC_X86_REG_CS, 0x1000)
    mu.reg_write(X.UC_X86_REG_DS, 0x2000)
    mu.reg_write(X.UC_X86_REG_ES, 0x3000)
    mu.reg_write(X.UC_X86_REG_SS, 0x4000)
    mu.reg_write(X.UC_X86_REG_EFLAGS, vals[8] | 2)
    faulted[0] = False
    try:
        mu.emu_start(0x10100, 0x10100 + 64, count=1)
    except UcError:
        faulted[0] = True
    mem = mu.mem_read(LO, HI - LO)
    diffs = []
    if mem != pattern:
        for off in range(0, HI - LO, 4096):
            if mem[off:off + 4096] != pattern[off:off + 4096]:
                for i in range(off, off + 4096):
                    if mem[i] != pattern[i]:
                        diffs.append("%x:%x" % (LO + i, mem[i]))
        mu.mem_write(LO, pattern)
    # A division fault can end the step without the hook: IP stays at the instruction.
    if faulted[0] or mu.reg_read(X.UC_X86_REG_IP) == 0x100:
        out.append("skip")
        continue
    regs = [mu.reg_read(r) & 0xFFFF for r in OUT] + [mu.reg_read(X.UC_X86_REG_EFLAGS) & 0xFFFF]
    out.append("ok " + " ".join("%x" % v for v in regs) + (" " + " ".join(diffs) if diffs else ""))
sys.stdout.write("\n".join(out) + "\n")
