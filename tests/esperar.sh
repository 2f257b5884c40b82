# What the shell tests wait with: a state asserted is polled for until a deadline, never read
# once after a sleep. Sourced.

# True once the command succeeds, asked every 30 ms; false after the limit (seconds), or as
# soon as the command in $mientras, when set, fails (the process watched is gone).
hasta() {  # limite-en-segundos-enteros orden...
  local fin=$((${EPOCHREALTIME/[.,]/} + $1 * 1000000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/[.,]/}" -le "$fin" ] || return 1
    [ -z "${mientras:-}" ] || "$mientras" || return 1
    sleep 0.03
  done
}
