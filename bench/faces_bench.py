#!/usr/bin/env python3
"""Times the faces most callers use beside their limits, in one run: the C++ face's
xsub::Encode(Indices), the Python module's encode and Packet.indices() on a 1080p subtitle (a
1920 x 1080 picture of index 0 with two lines of outlined, anti-aliased text-like strokes near
the bottom), and a one-event conversion by the xsub tool beside libass's whole process for the
same script.

The limits: for a face that takes one index a byte, one pass over those bytes (memchr) plus the
packed C call (xsub_encode2); for drawing into one index a byte, GetSubBitmap into a C buffer
plus one write of the index bytes (memset); for a conversion, libass's own process.

    cmake --preset bench && cmake --build --preset bench
    PYTHONPATH=build/bench/python /usr/bin/python3 bench/faces_bench.py build/bench

Prints each time (best of the runs, in microseconds) and the ratios the faces are held to.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
import xsub

# XSUB_BENCH_RUNS=3 for a quick check that it still runs.
RUNS = int(os.environ.get("XSUB_BENCH_RUNS", "300"))
PROCESS_RUNS = max(3, RUNS // 10)
ONE_EVENT = """[Script Info]
ScriptType: v4.00+
PlayResX: 1920
PlayResY: 1080

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, \
Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, \
Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,DejaVu Sans,56,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,\
0,1,3,0,2,96,96,54,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,One line of dialogue, as a film has it
"""
COLORS = [(255, 255, 255), (0, 0, 0), (128, 128, 128)]


def subtitle() -> np.ndarray:
    rng = np.random.default_rng(2027)
    picture = np.zeros((1080, 1920), np.uint8)
    for line_top in (880, 960):
        x = 240
        while x < 1660:
            width = int(rng.integers(18, 40))
            glyph = picture[line_top : line_top + 56, x : x + width]
            glyph[4:52, 2 : width - 2] = 2  # outline
            glyph[8:48, 5 : width - 5] = 1  # fill
            glyph[8:48:7, 5 : width - 5] = 3  # anti-aliased edge
            glyph[20:36, width // 3 : 2 * width // 3] = 0  # the counter of a letter
            x += width + int(rng.integers(2, 14))
    return picture


def best(run) -> float:
    fastest = float("inf")
    for _ in range(RUNS):
        start = time.perf_counter()
        run()
        fastest = min(fastest, time.perf_counter() - start)
    return fastest * 1e6


def best_process(command) -> float:
    return best_of(PROCESS_RUNS, lambda: subprocess.run(command, check=True, capture_output=True))


def best_of(runs, run) -> float:
    fastest = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        run()
        fastest = min(fastest, time.perf_counter() - start)
    return fastest * 1e6


def one_event(build_dir: str, work: str) -> dict:
    script = os.path.join(work, "one.ass")
    with open(script, "w", encoding="utf-8") as file:
        file.write(ONE_EVENT)
    out = os.path.join(work, "track")

    def convert():
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([os.path.join(build_dir, "tools", "xsub"), "convert", script, "-o", out,
                        "--frame", "1920x1080", "--quiet"], check=True, capture_output=True)

    libass = os.path.join(build_dir, "bench", "libass_one_event")
    return {
        "convert": best_of(PROCESS_RUNS, convert),
        "libass": best_process([libass, script, "1920", "1080"]),
    }


def main() -> None:
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    picture = subtitle()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "indices")
        picture.tofile(path)
        baseline = subprocess.run(
            [os.path.join(build_dir, "bench", "xsub_faces_baseline"), path, "1920", "1080",
             str(RUNS)],
            check=True, capture_output=True, text=True,
        ).stdout
        process = one_event(build_dir, work)
    c = {name: float(value) for name, value in (line.split() for line in baseline.splitlines())}
    data = xsub.encode(picture, COLORS, 0, 1000)
    py_encode = best(lambda: xsub.encode(picture, COLORS, 0, 1000))
    py_indices = best(lambda: xsub.Packet(data).indices())
    encode_limit = c["read_indices"] + c["encode_packed"]
    draw_limit = c["decode"] + c["write_indices"]
    rows = [
        ("C   memchr over the index bytes (one read)", c["read_indices"], ""),
        ("C   xsub_encode2, packed pixels", c["encode_packed"], ""),
        ("    limit of an encode from indices: the two", encode_limit, ""),
        ("C++ xsub::Encode(Indices)", c["encode_indices"],
         f"{c['encode_indices'] / encode_limit:.2f}x the limit (goal 1.3)"),
        ("Py  xsub.encode(array)", py_encode, f"{py_encode / encode_limit:.2f}x the limit (goal 1.3)"),
        ("C   GetSubBitmap into a C buffer", c["decode"], ""),
        ("C   memset of the index bytes (one write)", c["write_indices"], ""),
        ("    limit of a draw into indices: the two", draw_limit, ""),
        ("C++ xsub::DecodeInto", c["decode_into"], f"{c['decode_into'] / draw_limit:.2f}x the limit"),
        ("Py  xsub.Packet(data).indices()", py_indices,
         f"{py_indices / draw_limit:.2f}x the limit (goal 1.3)"),
        ("    libass's whole process, one event", process["libass"], ""),
        ("    xsub convert, the same script", process["convert"],
         f"{process['convert'] / process['libass']:.2f}x libass (goal 2)"),
    ]
    print(f"packet: {len(data)} bytes; best of {RUNS} runs, {PROCESS_RUNS} for processes")
    for name, microseconds, ratio in rows:
        print(f"{name:46} {microseconds:10.1f} us  {ratio}")


if __name__ == "__main__":
    main()
