#!/bin/bash
# Runs the end-to-end suites (the program on real ptys, the settings file on
# disk, the display server with real clients) under valgrind's memcheck, the
# programs they start included. Any error fails the run: the programs exit
# with status 99 and their tests fail.
#   valgrind-e2e.sh BIN-DIR
set -u
bin=$1
suppressions=$(cd "$(dirname "$0")" && pwd)/valgrind.supp
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# nouserintercepts: the suite's own operator new (which fails on request) stays its own.
# The ten thousand openings of a line are left to the native and sanitizer runs:
# they count handles and heap bytes there, and take minutes under valgrind.
# The display server's suite: the program serving real clients on ptys and
# the emulated displays (the clients themselves are not traced).
# Checks of time that hold natively get the slack of a run under valgrind.
export LUMORA_TEST_UNDER_VALGRIND=1
status=0
for suite in "posix_test --gtest_filter=-Faults.TenThousand*" "serve_posix_test"; do
  (cd "$bin" && valgrind -q --trace-children=yes --trace-children-skip='*/lcdproc,*/socat' --error-exitcode=99 \
      --leak-check=full --errors-for-leak-kinds=definite --soname-synonyms=somalloc=nouserintercepts \
      --suppressions="$suppressions" --log-file="$logs/%p.log" ./$suite --gtest_brief=1) || status=$?
done
if [ $status != 0 ]; then
  echo "valgrind: an end-to-end suite failed (status $status); what valgrind said:"
  cat "$logs"/*.log
  exit 1
fi
echo "valgrind: the end-to-end suites ran clean under memcheck"
