#!/usr/bin/env python3
"""Benchmarks of qspool against the standard tools: throughput, cost per line, footprint, start-up.

Run from the repository root after a build:  python3 bench/bench.py [--quick]
Everything it writes goes to bench/out/ (generated documents, printer files, callgrind output).
"""

import argparse
import os
import pty
import random
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "out")
BUILD = os.path.abspath(os.environ.get("QSPOOL_BUILD", os.path.join(ROOT, "build")))
QSPOOL = os.path.join(BUILD, "qspool")
QSCHECK = os.path.join(BUILD, "qscheck")
PDF_RENDER = os.path.join(BUILD, "pdf_render")
TEXTTOPDF = "/usr/lib/cups/filter/texttopdf"

# The pause qspool makes after every copy; reported apart from the per-byte cost.
COPY_PAUSE_S = 0.4

WORDS = ("the of and to in is was that for it as with be by on not he this are or his from at "
         "which but have an they you were her she there been one all we their has would when "
         "more will if no out so said what up its about into than them can only other new some "
         "could time these two may then do first any my now such like our over man me even most "
         "made after also did many before must through back years where much your way well down "
         "should because each just those people how too little state good very make world still "
         "own see men work long get here between both life being under never day same another "
         "know while last might us great old year off come since against go came right used take "
         "three printer spooler document page paper queue margin header footer").split()


def make_document(path, megabytes, form_feed_every=0, seed=1):
    """Prose-like lines of 40 to 100 characters with LF ends; optionally a form feed line."""
    if os.path.exists(path) and os.path.getsize(path) >= megabytes * 1_000_000:
        return
    rng = random.Random(seed)
    target = megabytes * 1_000_000
    size = 0
    lines = 0
    with open(path, "w", encoding="ascii", newline="\n") as f:
        chunk = []
        while size < target:
            width = rng.randint(40, 100)
            words = []
            length = 0
            while True:
                w = rng.choice(WORDS)
                if length + len(w) + (1 if words else 0) > width:
                    break
                words.append(w)
                length += len(w) + (1 if len(words) > 1 else 0)
            line = " ".join(words)
            if words:
                line = line[0].upper() + line[1:]
            lines += 1
            if form_feed_every and lines % form_feed_every == 0:
                line = "\f" + line
            chunk.append(line)
            size += len(line) + 1
            if len(chunk) >= 4096:
                f.write("\n".join(chunk) + "\n")
                chunk = []
        if chunk:
            f.write("\n".join(chunk) + "\n")


def make_short_prose(path, megabytes, seed=2):
    """Short prose lines: 6 to 16 words ending in a full stop, 55 bytes on average, LF ends."""
    if os.path.exists(path) and os.path.getsize(path) >= megabytes * 1_000_000:
        return
    rng = random.Random(seed)
    target = megabytes * 1_000_000
    size = 0
    with open(path, "w", encoding="ascii", newline="\n") as f:
        chunk = []
        while size < target:
            line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 16))) + "."
            line = line[0].upper() + line[1:]
            chunk.append(line)
            size += len(line) + 1
            if len(chunk) >= 8192:
                f.write("\n".join(chunk) + "\n")
                chunk = []
        if chunk:
            f.write("\n".join(chunk) + "\n")


def write_config(directory, sensor=True):
    """A QSCONFIG.CFG so that qspool does not pause for a missing one.

    The built-in defaults (sensor on, page length 63, screen kept), except page numbers on, so
    that the printout carries page furniture as pr's does. sensor=False gives the figure
    without status queries beside the default one.
    """
    record = struct.pack("<BBBhhBBBBhh", 1 if sensor else 0, 0, 1, 63, 160, 1, 0, 0, 0, 0, 80)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "QSCONFIG.CFG"), "wb") as f:
        f.write(record)


def work_dir(sensor=True):
    """The working directory of a run: its QSCONFIG.CFG sets the sensor."""
    directory = os.path.join(OUT, "work" if sensor else "work-sensor-off")
    write_config(directory, sensor)
    return directory


def count_lines(path):
    with open(path, "rb") as f:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))


def run_in_pty(argv, env, cwd, keys=None, on_start=None):
    """Runs argv in an 80x25 pseudo-terminal, draining its output; returns (wall s, rusage, code)."""
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        try:
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    import fcntl
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    if on_start:
        on_start(pid, fd)
    while True:
        r, _, _ = select.select([fd], [], [], 0.5)
        if r:
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
        else:
            done, status, usage = os.wait4(pid, os.WNOHANG)
            if done:
                os.close(fd)
                return time.monotonic() - start, usage, os.waitstatus_to_exitcode(status)
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return time.monotonic() - start, usage, os.waitstatus_to_exitcode(status)


def run_plain(argv, stdout_path, cwd):
    start = time.monotonic()
    with open(stdout_path, "wb") as out:
        p = subprocess.Popen(argv, stdout=out, cwd=cwd)
        _, status, usage = os.wait4(p.pid, 0)
    return time.monotonic() - start, usage, os.waitstatus_to_exitcode(status)


def base_env(printer):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
           "LANG": "C.UTF-8", "HOME": os.environ.get("HOME", "/root"), "QSPOOL_LPT1": printer}
    return env


def stats(values):
    return min(values), statistics.median(values), max(values)


def fmt_triple(values, unit="s", scale=1.0, digits=3):
    lo, med, hi = stats([v * scale for v in values])
    return f"{lo:.{digits}f} / {med:.{digits}f} / {hi:.{digits}f} {unit}"


def throughput(runs, sizes):
    print("\n## Throughput (wall seconds, min / median / max over %d runs)\n" % runs)
    print("| document | qspool | qspool, sensor off | pr -l 63 | cat | qspool MB/s | "
          "qspool/pr | sensor off/pr | qspool/cat |")
    print("|---|---|---|---|---|---|---|---|---|")
    variants = [(mb, 0) for mb in sizes] + [(sizes[min(1, len(sizes) - 1)], 60)]
    on_dir, off_dir = work_dir(True), work_dir(False)
    for mb, ff in variants:
        name = f"doc{mb}mb{'_ff' if ff else ''}.txt"
        doc = os.path.join(OUT, name)
        make_document(doc, mb, ff)
        q, qoff, p, c = [], [], [], []
        for _ in range(runs):
            # Alternate the commands so that drift of the machine's speed hits all alike.
            for work, times in ((on_dir, q), (off_dir, qoff)):
                printer = os.path.join(work, "printer.out")
                if os.path.exists(printer):
                    os.remove(printer)
                wall, _, code = run_in_pty([QSPOOL, doc], base_env(printer), work)
                if code != 0:
                    sys.exit(f"qspool ended with {code} on {name}")
                times.append(wall - COPY_PAUSE_S)
            wall, _, _ = run_plain(["pr", "-l", "63", "-h", "TITLE", doc], os.path.join(on_dir, "pr.out"), on_dir)
            p.append(wall)
            wall, _, _ = run_plain(["cat", doc], os.path.join(on_dir, "cat.out"), on_dir)
            c.append(wall)
        size_mb = os.path.getsize(doc) / 1e6
        qm = statistics.median(q)
        ratio = lambda a, b: statistics.median([x / y for x, y in zip(a, b)])
        print(f"| {name} ({size_mb:.0f} MB) | {fmt_triple(q)} | {fmt_triple(qoff)} | {fmt_triple(p)} | "
              f"{fmt_triple(c)} | {size_mb / qm:.1f} | {ratio(q, p):.2f} | {ratio(qoff, p):.2f} | "
              f"{ratio(q, c):.1f} |")
    print(f"\nqspool times exclude the fixed {COPY_PAUSE_S * 1000:.0f} ms pause after each copy; "
          "the screen runs live in a pseudo-terminal whose output is drained; page numbers on. "
          "Ratios are medians of the per-run ratios.")


def short_lines(runs, sizes=(50, 200)):
    """The speed goal's shape: short prose lines, default configuration, beside pr and cat."""
    print("\n## Short prose lines (wall seconds, min / median / max over %d runs)\n" % runs)
    print("| document | qspool | pr -l 63 | cat | qspool MB/s | qspool/pr | qspool/cat |")
    print("|---|---|---|---|---|---|---|")
    work = work_dir(True)
    for mb in sizes:
        name = f"short{mb}mb.txt"
        doc = os.path.join(OUT, name)
        make_short_prose(doc, mb)
        q, p, c = [], [], []
        for _ in range(runs):
            printer = os.path.join(work, "printer.out")
            if os.path.exists(printer):
                os.remove(printer)
            wall, _, code = run_in_pty([QSPOOL, doc], base_env(printer), work)
            if code != 0:
                sys.exit(f"qspool ended with {code} on {name}")
            q.append(wall - COPY_PAUSE_S)
            wall, _, _ = run_plain(["pr", "-l", "63", "-h", "TITLE", doc],
                                   os.path.join(work, "pr.out"), work)
            p.append(wall)
            wall, _, _ = run_plain(["cat", doc], os.path.join(work, "cat.out"), work)
            c.append(wall)
        size_mb = os.path.getsize(doc) / 1e6
        ratio = lambda a, b: statistics.median([x / y for x, y in zip(a, b)])
        print(f"| {name} ({size_mb:.0f} MB, {size_mb * 1e6 / count_lines(doc):.0f} bytes a line) | "
              f"{fmt_triple(q)} | {fmt_triple(p)} | {fmt_triple(c)} | "
              f"{size_mb / statistics.median(q):.0f} | {ratio(q, p):.2f} | {ratio(q, c):.1f} |")
    print(f"\nDefault configuration (sensor on, page numbers on), screen live; qspool times "
          f"exclude the {COPY_PAUSE_S * 1000:.0f} ms pause after the copy. Ratios are medians of "
          "the per-run ratios.")


def pdf_pages(runs, mb):
    """Lines a second drawn as PDF: qspool's renderer beside CUPS's texttopdf and paps."""
    print(f"\n## Pages as PDF ({mb} MB document, wall and CPU seconds, min / median / max "
          f"over {runs} runs)\n")
    doc = os.path.join(OUT, f"doc{mb}mb.txt")
    make_document(doc, mb)
    lines = count_lines(doc)
    env = dict(os.environ, CHARSET="utf-8", LANG="C.UTF-8")
    tools = [("qspool renderer (pdf_render)", [PDF_RENDER, doc, os.path.join(OUT, "render.pdf")],
              os.devnull)]
    if os.path.exists(TEXTTOPDF):
        tools.append(("texttopdf (cups-filters)", [TEXTTOPDF, "1", "bench", "title", "1", "", doc],
                      os.path.join(OUT, "texttopdf.pdf")))
    if shutil.which("paps"):
        tools.append(("paps (PostScript)", ["paps", doc], os.path.join(OUT, "paps.ps")))
    walls = {name: [] for name, _, _ in tools}
    cpus = {name: [] for name, _, _ in tools}
    for _ in range(runs):
        # Alternate the tools so that drift of the machine's speed hits all alike.
        for name, argv, out in tools:
            start = time.monotonic()
            with open(out, "wb") as f:
                p = subprocess.Popen(argv, stdout=f, stderr=subprocess.DEVNULL, env=env)
                _, status, usage = os.wait4(p.pid, 0)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"{argv[0]} failed on {doc}")
            walls[name].append(time.monotonic() - start)
            cpus[name].append(usage.ru_utime + usage.ru_stime)
    print("| tool | wall | CPU | lines/s (median wall) | lines/s (median CPU) | CPU vs texttopdf |")
    print("|---|---|---|---|---|---|")
    base = cpus.get("texttopdf (cups-filters)")
    for name, _, _ in tools:
        versus = (f"{statistics.median([b / c for b, c in zip(base, cpus[name])]):.2f} ×"
                  if base else "")
        print(f"| {name} | {fmt_triple(walls[name])} | {fmt_triple(cpus[name])} | "
              f"{lines / statistics.median(walls[name]):,.0f} | "
              f"{lines / statistics.median(cpus[name]):,.0f} | {versus} |")
    print(f"\n{lines:,} lines; A4, 60 lines a page. 'CPU vs texttopdf' is texttopdf's CPU time over "
          "the tool's (above 1: faster), median of the per-run ratios.")


def syscalls_per_line(mb):
    """System calls of the whole qspool process per printed line, printer a file (strace -c)."""
    print(f"\n## System calls ({mb} MB document, printer a file, counted by strace)\n")
    if not shutil.which("strace"):
        print("strace is not installed: skipped")
        return
    doc = os.path.join(OUT, f"doc{mb}mb.txt")
    make_document(doc, mb)
    lines = count_lines(doc)
    print("| configuration | system calls | per printed line | writes to the printer file |")
    print("|---|---|---|---|")
    for sensor in (True, False):
        work = work_dir(sensor)
        printer = os.path.join(work, "printer.out")
        if os.path.exists(printer):
            os.remove(printer)
        report = os.path.join(OUT, "strace.out")
        # -e trace=all with -y names each descriptor, so writes to the printer file count apart.
        run_in_pty(["/usr/bin/strace", "-f", "-qq", "-y", "-e", "trace=all", "-o", report, QSPOOL, doc],
                   base_env(printer), work)
        total = 0
        printer_writes = 0
        with open(report, errors="replace") as f:
            for entry in f:
                if "resumed>" in entry or entry.startswith("+++") or entry.startswith("---"):
                    continue
                total += 1
                if re.match(r"(\d+\s+)?write\(\d+<" + re.escape(printer), entry):
                    printer_writes += 1
        label = "sensor on (default)" if sensor else "sensor off"
        print(f"| {label} | {total} | {total / lines:.4f} | {printer_writes} |")
    print(f"\n{lines} document lines. Whole run, start-up, scan and the 400 ms end pause included.")


# Functions the copy loop calls directly, none inside another of the list, so that inclusive
# counts add up without counting anything twice.
CATEGORIES = [
    ("reading", [r"^ReaderReadLine\("]),
    ("formatting", [r"^FormatPrinterLine\(", r"^PageNumberBlock\("]),
    ("printer output", [r"^PrintLine\("]),
    ("screen model", [r"^ConsoleWriteLine\(", r"^ScreenWrite\(", r"^SetWindowTitle\(",
                      r"^ShowLine\(", r"^ShowLineFields\("]),
    # Paced by wall time (a flush at most every 20 ms), so it grows under callgrind's slowdown.
    ("terminal refresh", [r"^FlushScreenIfDue\(", r"^FlushScreen\("]),
    ("key handling", [r"^PollCommandKey\("]),
    ("whole copy", [r"^PrintDocumentCopy\("]),
    ("scan", [r"^ScanDocument\("]),
]


def callgrind_costs(out):
    """Inclusive instructions per category, the program's total, and the time-paced flushes.

    The flushes are the calls of FlushScreen made by FlushScreenIfDue: their count and cost.
    """
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True).stdout
    costs = {}
    program_total = 0
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(\([^)]*\)\s+)?PROGRAM TOTALS", line)
        if m:
            program_total = int(m.group(1).replace(",", ""))
            continue
        m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+\S*?:(.*)$", line) or re.match(r"\s*([\d,]+)\s+\S*?:(.*)$", line)
        if not m:
            continue
        count = int(m.group(1).replace(",", ""))
        fn = m.group(2).strip()
        for cat, patterns in CATEGORIES:
            if any(re.match(p, fn) for p in patterns):
                # Inclusive costs: take the largest entry per function name, add across names.
                key = (cat, fn.split("(")[0])
                costs[key] = max(costs.get(key, 0), count)
    per_category = {cat: sum(v for (c, _), v in costs.items() if c == cat) for cat, _ in CATEGORIES}

    tree = subprocess.run(["callgrind_annotate", "--tree=caller", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True).stdout
    flush_cost, flush_calls, callers = 0, 0, []
    for line in tree.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(\([^)]*\)\s+)?<\s+\S*?:(\S+)\(\)\s+\((\d+)x\)", line)
        if m:
            callers.append((int(m.group(1).replace(",", "")), m.group(3), int(m.group(4))))
            continue
        if re.match(r"\s*[\d,]+\s+(\([^)]*\)\s+)?\*\s+\S*?:FlushScreen\(\)", line):
            for cost, caller, calls in callers:
                if caller == "FlushScreenIfDue":
                    flush_cost += cost
                    flush_calls += calls
        if "*" in line or not line.strip():
            callers = []
    return per_category, program_total, flush_cost, flush_calls


def native_lines_per_second(mb=20):
    """Lines a second of a real run (median of three), for the refresh a real run makes."""
    doc = os.path.join(OUT, f"doc{mb}mb.txt")
    make_document(doc, mb)
    work = work_dir(True)
    times = []
    for _ in range(3):
        wall, _, _ = run_in_pty([QSPOOL, doc], base_env(os.path.join(work, "printer.out")), work)
        times.append(wall - COPY_PAUSE_S)
    return count_lines(doc) / statistics.median(times)


def cost_per_line(mb=1):
    print(f"\n## Cost per line (instructions under callgrind, {mb} MB document)\n")
    if not shutil.which("valgrind"):
        print("valgrind is not installed: skipped")
        return
    doc = os.path.join(OUT, f"doc{mb}mb.txt")
    make_document(doc, mb)
    lines = count_lines(doc)
    results = {}
    for sensor in (True, False):
        work = work_dir(sensor)
        out = os.path.join(OUT, f"callgrind{'' if sensor else '-sensor-off'}.out")
        argv = ["/usr/bin/valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", QSPOOL, doc]
        run_in_pty(argv, base_env(os.path.join(work, "printer.out")), work)
        results[sensor] = callgrind_costs(out)
    rate = native_lines_per_second()
    print(f"| part | per line, sensor on (default) | per line, sensor off |")
    print("|---|---|---|")
    for cat, _ in CATEGORIES:
        print(f"| {cat} | {results[True][0][cat] / lines:.0f} | {results[False][0][cat] / lines:.0f} |")
    row_without, row_real, row_flushes = [], [], []
    for sensor in (True, False):
        per_category, _, flush_cost, flush_calls = results[sensor]
        without = (per_category["whole copy"] - flush_cost) / lines
        per_flush = flush_cost / flush_calls if flush_calls else 0
        # A real run flushes once every 20 ms: 50 flushes a second at `rate` lines a second.
        row_without.append(f"{without:.0f}")
        row_real.append(f"{without + per_flush * 50 / rate:.0f}")
        row_flushes.append(f"{flush_calls} of {per_flush:,.0f}")
    print(f"| whole copy, time-paced refresh left out | {' | '.join(row_without)} |")
    print(f"| whole copy, refresh at a real run's rate | {' | '.join(row_real)} |")
    print(f"| time-paced flushes under callgrind (count of instructions each) | {' | '.join(row_flushes)} |")
    print(f"| whole program (start-up, scan, copy, end) | {results[True][1] / lines:.0f} | "
          f"{results[False][1] / lines:.0f} |")
    print(f"\n{lines} lines. Inclusive counts. The terminal refresh runs at most every 20 ms of wall "
          "time, so under callgrind, which runs the program many times slower, it is counted far "
          "more often than in a real run, and how often depends on the machine's load: the rows "
          "\"time-paced refresh left out\" and \"at a real run's rate\" do not. A real run here "
          f"prints {rate:,.0f} lines a second (20 MB document) and flushes 50 times a second.")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def idle_cpu(label, argv, env, cwd, keys_before, keys_after, wait_s=2.0):
    result = {}

    def on_start(pid, fd):
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:  # let it draw
            r, _, _ = select.select([fd], [], [], 0.05)
            if r:
                try:
                    os.read(fd, 65536)
                except OSError:
                    return
        for k in keys_before:
            os.write(fd, k)
            time.sleep(0.2)
        t0 = cpu_seconds(pid)
        end = time.monotonic() + wait_s
        while time.monotonic() < end:
            r, _, _ = select.select([fd], [], [], 0.05)
            if r:
                try:
                    os.read(fd, 65536)
                except OSError:
                    break
        result["cpu"] = cpu_seconds(pid) - t0
        for k in keys_after:
            os.write(fd, k)
            time.sleep(0.2)

    run_in_pty(argv, env, cwd, on_start=on_start)
    print(f"| {label} | {result.get('cpu', float('nan')) * 1000:.1f} ms over {wait_s:.0f} s |")


def footprint(sizes):
    print("\n## Footprint\n")
    print("| document | peak resident memory |")
    print("|---|---|")
    work = work_dir(True)
    for mb in (1, max(sizes)):
        doc = os.path.join(OUT, f"doc{mb}mb.txt")
        make_document(doc, mb)
        # Measured by time(1) in the terminal: the kernel's figure for a child of this script
        # would keep the high-water mark of the Python process it was forked from.
        report = os.path.join(work, "time.out")
        run_in_pty(["/usr/bin/time", "-o", report, "-f", "%M", QSPOOL, doc],
                   base_env(os.path.join(work, "printer.out")), work)
        with open(report) as f:
            kb = int(f.read().split()[-1])
        print(f"| {mb} MB | {kb / 1024:.1f} MB |")

    print("\n| waiting in | CPU time used |")
    print("|---|---|")
    doc = os.path.join(OUT, "doc1mb.txt")
    env = base_env(os.path.join(work, "printer.out"))
    quit_keys = [b"q", b"y"]
    # /OS scrolls slowly, so that the run is still printing when "p" comes.
    idle_cpu("the pause window", [QSPOOL, "/OS", doc], env, work, [b"p"], [b" ", b"q", b"y"])
    status = os.path.join(work, "status")
    with open(status, "w") as f:
        f.write("8\n")
    env_err = dict(env, QSPOOL_LPT1_STATUS=status)
    idle_cpu("the printer-error window", [QSPOOL, doc], env_err, work, [], [b"o", b"q", b"y"])
    slow = ("|python3 -c 'import sys,time\n"
            "while sys.stdin.buffer.read(200): time.sleep(0.1)'")
    idle_cpu("a slow printer (2 KB/s)", [QSPOOL, doc], dict(env, QSPOOL_LPT1=slow), work, [], quit_keys)


def startup(runs):
    print("\n## Start-up (wall seconds, min / median / max over %d runs)\n" % runs)
    print("| command | time |")
    print("|---|---|")
    work = work_dir(True)
    for label, argv in (("qspool /DM", [QSPOOL, "/DM"]), ("qscheck", [QSCHECK])):
        times = []
        for _ in range(runs):
            t, _, _ = run_plain(argv, os.devnull, work)
            times.append(t)
        print(f"| {label} | {fmt_triple(times, 'ms', 1000, 2)} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--quick", action="store_true", help="1 and 20 MB only, 3 runs")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only",
                        choices=["throughput", "short", "cost", "syscalls", "footprint", "startup", "pdf"])
    args = parser.parse_args()
    if not os.path.exists(QSPOOL):
        sys.exit(f"{QSPOOL} not found: build first (cmake -S . -B build && cmake --build build)")
    os.makedirs(OUT, exist_ok=True)
    sizes = [1, 20] if args.quick else [1, 20, 100]
    runs = 3 if args.quick else args.runs
    print(f"# qspool benchmarks ({os.uname().machine}, {os.cpu_count()} cores)")
    if args.only in (None, "throughput"):
        throughput(runs, sizes)
    if args.only in (None, "short"):
        short_lines(runs, (50,) if args.quick else (50, 200))
    if args.only in (None, "cost"):
        cost_per_line()
    if args.only in (None, "syscalls"):
        syscalls_per_line(sizes[1])
    if args.only in (None, "footprint"):
        footprint(sizes)
    if args.only in (None, "startup"):
        startup(max(runs, 10))
    if args.only in (None, "pdf"):
        pdf_pages(runs, 5 if args.quick else 20)


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    main()
