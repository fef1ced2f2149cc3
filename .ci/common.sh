# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by every part of CI: the same shell settings, locale and folder,
# and the helpers that more than one part uses.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# A test that would skip fails instead: in CI, coverage must not go missing
# without a word.
export FAIL_ON_SKIP=1
# As many build and test jobs as this machine lets us use.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

step() { printf '\n== %s\n' "$*"; }

die() {
    printf '%s\n' "$*" >&2
    exit 1
}

# The one file that a glob matches; anything else is a failure.
one() { # one GLOB
    local matches
    # shellcheck disable=SC2206 # the glob is meant to expand
    matches=($1)
    if ((${#matches[@]} != 1)) || [ ! -e "${matches[0]}" ]; then
        die "$1 matches ${#matches[@]} files, not one: ${matches[*]}"
    fi
    printf '%s\n' "${matches[0]}"
}

# The programs in BIN_DIR must answer the samples as the README says, and
# exit 0.
check_samples() { # check_samples BIN_DIR
    local program status answer
    answer=$(mktemp)
    for program in dice_face turn_game; do
        status=0
        "$1/$program" <"samples/$program.txt" >"$answer" || status=$?
        ((status == 0)) || die "$1/$program exited with status $status on samples/$program.txt"
        diff -u "samples/$program.expected" "$answer"
    done
    rm -f "$answer"
}
