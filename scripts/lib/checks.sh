# Sourced by the scripts that report one line per check:
#
#   check NAME t|f          prints "ok: NAME" or "FAILED: NAME" and counts it
#   checks_summary LABEL    prints "LABEL: N passed, M failed"; fails when
#                           any check failed
#
# The counts are in CHECKS_PASSED and CHECKS_FAILED.

CHECKS_PASSED=0
CHECKS_FAILED=0

check() {
    if [ "$2" = t ]; then
        CHECKS_PASSED=$((CHECKS_PASSED + 1))
        echo "ok: $1"
    else
        CHECKS_FAILED=$((CHECKS_FAILED + 1))
        echo "FAILED: $1"
    fi
}

checks_summary() {
    echo "$1: $CHECKS_PASSED passed, $CHECKS_FAILED failed"
    [ "$CHECKS_FAILED" -eq 0 ]
}
