# The wheel moves along the round paces, the middle button goes back to the 1999 pace, and the
# title says so at once; from flat out, the wheel goes to a round pace below what was made.
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

rueda() {  # botón ritmo-en-el-título
  clic "$1"
  esperar 2 "el título dice «$2»" titulo_es "morvela3 — $2"
}

redondo() {
  [[ "$(titulo | sin_receta)" =~ ^morvela3\ —\ (1\ 000|2\ 000|5\ 000|[125]0\ 000|150\ 000|300\ 000|1\ 500\ 000|15\ 000\ 000|150\ 000\ 000)\ pasos/s$ ]]
}

hasta_el_paseo
rueda 4 "300 000 pasos/s"
rueda 5 "150 000 pasos/s"
rueda 5 "50 000 pasos/s"
rueda 5 "20 000 pasos/s"
rueda 2 "150 000 pasos/s"
vivo || falla "el botón del medio contó como tecla"
acabar

arrancar "" --ritmo 600000000
esperar_la_tarjeta
tecla a
rueda 4 "máximo"
# From flat out, the round pace below what the loop really made.
clic 5
esperar 2 "el título da un ritmo redondo" redondo
