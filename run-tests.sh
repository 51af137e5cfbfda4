#!/usr/bin/env bash
# Builds everything (configuring on first use), the DOS executable and the
# web edition too, and runs every test. Installs what building, the tests and the benchmarks need.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVALEN_TESTS=ON -DQUORVALEN_BENCH=ON
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# The DOS executable, before the tests start, so that its build does not
# share the machine with them; the emulator check runs it in DOSBox.
scripts/build-dos.sh
# The web edition likewise, for the browser test.
scripts/build-web.sh
cd build
status=0
ctest --output-on-failure --output-junit test-results.xml -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" ||
    status=$?
# CTest names the tests it skipped but not why; their output says.
../scripts/skip-reasons.py test-results.xml
exit $status
