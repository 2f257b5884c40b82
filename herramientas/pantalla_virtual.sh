# shellcheck shell=bash
# A private X server for what opens real windows: Xvfb on a display of its own choosing, its
# number handed back through a file, so runs side by side never share one; it never resets
# when its last client leaves, so a client that comes just then is not turned away. Sourced.

# Starts it and points DISPLAY at it, its pid in the variable named (set at once, so a clean-up
# on exit finds it). Fails with 1 when it ends, with 2 when it gives no display within 20 s,
# a loaded machine's worst; it is stopped then.
pantalla_virtual() {  # archivo-para-el-número variable-del-pid
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$1" >/dev/null 2>&1 &
  printf -v "$2" '%s' "$!"
  local pid="$!" fin=$((SECONDS + 20))
  until [ -s "$1" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    if [ "$SECONDS" -ge "$fin" ]; then
      kill "$pid" 2>/dev/null || true
      return 2
    fi
    sleep 0.025
  done
  DISPLAY=":$(head -n1 "$1")"
  export DISPLAY
}
