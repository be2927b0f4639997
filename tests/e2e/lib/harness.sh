# shellcheck shell=bash
# What every end-to-end run shares, sourced first by each harness: the
# tally of its checks, its time limit, the program it tests, its output
# folder and the self-contained desktop (scripts/desktop.sh).
#
#   . "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
#   e2e_begin NAME SECONDS "$@"    the run again under a time limit; traps
#   e2e_program [PATH]             BIN: the program; the run fails without one
#   e2e_out FOLDER [PATH]          OUT: PATH, or FOLDER beside BIN's build folder
#
# Every check passes or fails; the run ends, however it ends, with the
# steps given to at_exit (last first) and "N passed, N failed", and exits
# non-zero when a check failed.

E2E_LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$E2E_LIB/../../.." && pwd)"
# shellcheck source=../../../scripts/desktop.sh
. "$ROOT/scripts/desktop.sh"

PASSED=0
FAILED=0
E2E_NAME=e2e
E2E_AT_EXIT=()

ok() { PASSED=$((PASSED + 1)); echo "PASS  $1"; }
bad() { FAILED=$((FAILED + 1)); echo "FAIL  $1${2:+: $2}"; }
note() { echo "NOTE  $*"; }
check() { # check "what" command...: true when it passed
    local what=$1; shift
    if "$@"; then ok "$what"; else bad "$what"; return 1; fi
}
# Says why this machine cannot run the stage, and ends it as skipped.
skip() { echo "$E2E_NAME: skipped: $*"; exit 77; }
at_exit() { E2E_AT_EXIT+=("$*"); }
finish() {
    local rc=$? i
    trap - EXIT
    for ((i = ${#E2E_AT_EXIT[@]} - 1; i >= 0; i--)); do eval "${E2E_AT_EXIT[i]}"; done
    echo "$PASSED passed, $FAILED failed"
    [[ $FAILED -eq 0 ]] || rc=1
    exit "$rc"
}

# Never hang, whatever a step waits for: the whole run has a time limit.
# A harness that runs another one (the package's runs the Linux one) gives
# it a limit of its own.
e2e_begin() { # e2e_begin NAME SECONDS "$@"
    E2E_NAME=$1
    local limit=$2; shift 2
    if [[ "${WENDREL_E2E_LIMITED:-}" != "$0" ]]; then
        WENDREL_E2E_LIMITED="$0" exec timeout -k 10 "$limit" "$0" "$@"
    fi
    trap finish EXIT
    trap 'echo "$E2E_NAME: stopped (time limit or signal)" >&2; exit 1' INT TERM
}

e2e_program() { # e2e_program [PATH]
    BIN="${1:-${WENDREL_BIN:-$ROOT/build/ci/app/wendrel}}"
    BIN="$(realpath "$BIN" 2>/dev/null || echo "$BIN")"
    [[ -x "$BIN" ]] || { bad "a program at $BIN (build it first, or pass its path)"; exit 1; }
}

e2e_out() { # e2e_out FOLDER [PATH]: made, and emptied of an earlier run's screenshots and logs
    OUT="${2:-$(dirname "$(dirname "$BIN")")/$1}"
    mkdir -p "$OUT"
    rm -f "$OUT"/*.png "$OUT"/*.log
}

# Each tool the stage needs, or it is skipped.
need() { # need "how to get them" tool...
    local how=$1 tool; shift
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "missing $tool ($how)"; done
}
