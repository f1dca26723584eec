# Sourced by the scripts that run AddressSanitizer + UBSan builds: the one
# set of runtime options they share.  Leaks count, and any report ends the
# program with a failure (abort, so that a fuzzer or a test runner sees a
# crash); options already in the environment come after and so win.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
