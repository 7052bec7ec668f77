#!/usr/bin/env python3
"""Times the Python module beside the same work from C and C++ (xsub_python_baseline), on a
1080p subtitle: a 1920 x 1080 picture of index 0 with two lines of outlined, anti-aliased
text-like strokes near the bottom.

    cmake --preset bench && cmake --build --preset bench
    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python_bench.py build/bench/bench

Prints each time (best of the runs, in microseconds) and the ratios the module is held to.
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import xsub

# XSUB_BENCH_RUNS=3 for a quick check that it still runs.
RUNS = int(os.environ.get("XSUB_BENCH_RUNS", "300"))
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


def main() -> None:
    bench_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench"
    picture = subtitle()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "indices")
        picture.tofile(path)
        baseline = subprocess.run(
            [os.path.join(bench_dir, "xsub_python_baseline"), path, "1920", "1080", str(RUNS)],
            check=True, capture_output=True, text=True,
        ).stdout
    c = {name: float(value) for name, value in (line.split() for line in baseline.splitlines())}
    data = xsub.encode(picture, COLORS, 0, 1000)
    py_encode = best(lambda: xsub.encode(picture, COLORS, 0, 1000))
    py_indices = best(lambda: xsub.Packet(data).indices())
    print(f"packet: {len(data)} bytes")
    print(f"C   xsub_encode2, packed pixels        {c['encode_packed']:9.1f} us")
    print(f"C++ xsub::Encode, one index a byte     {c['encode_indices']:9.1f} us")
    print(f"Py  xsub.encode, numpy                 {py_encode:9.1f} us")
    print(f"C   GetSubBitmap into a C buffer       {c['decode']:9.1f} us")
    print(f"Py  xsub.Packet(data).indices()        {py_indices:9.1f} us")
    print(f"encode: {py_encode / c['encode_packed']:.2f}x xsub_encode2 (packed), "
          f"{py_encode / c['encode_indices']:.2f}x xsub::Encode (indices)")
    print(f"indices: {py_indices / c['decode']:.2f}x GetSubBitmap")


if __name__ == "__main__":
    main()
