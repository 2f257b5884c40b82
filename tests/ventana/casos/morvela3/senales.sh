# Ctrl-C and SIGTERM end the program as closing the window does, with the shell's status, and
# the run's recipe as its last line.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

for par in INT:130 TERM:143; do
  hasta_el_paseo
  kill -"${par%%:*}" "$pid"
  termina_con "${par##*:}" 3 "tras SIG${par%%:*}"
  receta_dicha
done
