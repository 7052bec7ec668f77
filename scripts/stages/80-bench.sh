# The benchmarks build and every one of them runs once, briefly, so that they cannot rot. They
# report speed; nothing here fails on time.
set -euo pipefail
cmake --preset bench
cmake --build --preset bench
build/bench/bench/xsub_bench --benchmark_min_time=0.001
OMP_NUM_THREADS=1 build/bench/bench/xsub_reduce_bench --benchmark_min_time=0.001
# The whole-track cases, where the track library is built.
if [[ -x build/bench/bench/xsub_track_bench ]]; then
  build/bench/bench/xsub_track_bench --benchmark_min_time=0.001
fi
# The faces beside their limits, where the Python module is built.
if [[ -d build/bench/python/xsub ]]; then
  XSUB_BENCH_RUNS=3 PYTHONPATH=build/bench/python /usr/bin/python3 bench/faces_bench.py \
    build/bench
fi
