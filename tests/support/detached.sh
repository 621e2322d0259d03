#!/usr/bin/env bash
# detached.sh PROGRAM [ARGUMENTS...]
# Runs a server that outlives its starter without the descriptors the starter
# was given: a caller's lock (flock on a file, held through ctest and the test),
# a test runner's pipes. Kept open, they would stay held, or never reach their
# end, for as long as the server runs. Descriptors 0 to 2 are the caller's to
# redirect.
for fd in /proc/$$/fd/*; do
    fd=${fd##*/}
    # 255 is the shell's own copy of this script, closed at exec.
    if [ "$fd" -gt 2 ] && [ "$fd" -ne 255 ]; then
        eval "exec $fd>&-"
    fi
done
exec "$@"
