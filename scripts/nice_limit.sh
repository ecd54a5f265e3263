# Sourced by the scripts that start Wine. Wine's server (from Wine 9.0; 8.0
# only records a thread's priority) turns a thread's priority into Unix
# niceness with setpriority(), but only when RLIMIT_NICE would let it raise
# the priority back to normal again: with the usual limit of 0 every
# SetThreadPriority is read back as set and changes nothing, and a thread
# below normal priority shares the processor equally with the normal ones.
# The server takes the limit of the process that starts it, so this runs
# before the first Wine process of a prefix (raising the hard limit needs
# CAP_SYS_RESOURCE; without it the limit stays). PARLIX_WINE_NICE=0 leaves
# the limit alone; PARLIX_WINE_NICE=1 also says so when it cannot be raised.
# The sentence benchmark reads back the niceness a thread below normal gets.
nice_limit_low() { [ "$(ulimit -e)" != unlimited ] && [ "$(ulimit -e)" -lt 40 ]; }
raise_nice_limit() {
  [ "${PARLIX_WINE_NICE:-}" = 0 ] && return 0
  if nice_limit_low; then
    { ulimit -He 40 && ulimit -Se 40; } 2>/dev/null || ulimit -Se "$(ulimit -He)" 2>/dev/null || true
  fi
  if [ "${PARLIX_WINE_NICE:-}" = 1 ] && nice_limit_low; then
    echo "notice: RLIMIT_NICE is $(ulimit -e) and cannot be raised (it needs CAP_SYS_RESOURCE):" \
      "Wine cannot nice threads below normal priority in this run" >&2
  fi
  return 0
}
