# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by every part of CI: the same shell settings, locale and folder,
# and the helpers that more than one part uses.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# A test or a check that would skip fails instead: in CI, coverage must not
# go missing without a word. FAIL_ON_SKIP=0 lets them skip.
export FAIL_ON_SKIP=${FAIL_ON_SKIP:-1}
# As many build and test jobs as this machine lets us use.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

step() { printf '\n== %s\n' "$*"; }

die() {
    printf '%s\n' "$*" >&2
    exit 1
}

# A check that cannot run here: a failure under FAIL_ON_SKIP=1, else a line
# that says so.
skip() { # skip WHY
    [ "$FAIL_ON_SKIP" != 1 ] || die "would skip, and FAIL_ON_SKIP=1: $*"
    echo "skipped: $*"
}

# Runs a command with its output held back, and shown only if it fails, so
# that a part that passes prints its steps and verdicts alone. The output is
# held in memory, in held_output, so that no file of it is left behind by an
# interrupted run.
quietly() { # quietly COMMAND...
    local status=0
    held_output=$("$@" 2>&1) || status=$?
    ((status == 0)) || die "$held_output
failed with status $status: $*"
}

# The same for a command that runs a suite with ctest, which then shows
# ctest's summary, so that the log says how many tests ran and passed.
tested() { # tested COMMAND...
    quietly "$@"
    grep -E '^[0-9]+% tests passed, ' <<<"$held_output" || die "$held_output
ctest printed no summary: $*"
}

# The one file that a glob matches; anything else is a failure, which
# names the part of CI that makes such files, if given.
one() { # one GLOB [MADE_BY]
    local matches
    # shellcheck disable=SC2206 # the glob is meant to expand
    matches=($1)
    if [ ! -e "${matches[0]}" ]; then
        die "no file matches $1${2:+: run $2 first}"
    fi
    ((${#matches[@]} == 1)) || die "$1 matches ${#matches[@]} files, not one: ${matches[*]}"
    printf '%s\n' "${matches[0]}"
}

# The programs in BIN_DIR must answer the samples as the README says, and
# exit 0. A wrong answer is shown as a diff from the expected file.
check_samples() { # check_samples BIN_DIR
    local program status answer
    for program in dice_face turn_game; do
        status=0
        answer=$("$1/$program" <"samples/$program.txt" && echo .) || status=$?
        ((status == 0)) || die "$1/$program exited with status $status on samples/$program.txt"
        diff -u --label "samples/$program.expected (expected)" \
            --label "$1/$program <samples/$program.txt (printed)" \
            "samples/$program.expected" <(printf '%s' "${answer%.}") ||
            die "$1/$program does not answer samples/$program.txt as samples/$program.expected says"
    done
}

# A copy of the working tree as it stands: the files git tracks, but for
# those deleted by hand, and the untracked files that git does not ignore,
# owned by whoever runs this.
copy_tree() { # copy_tree DIR
    mkdir "$1"
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
        if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
    done | xargs -0 -r cp -P --parents -t "$1"
}
