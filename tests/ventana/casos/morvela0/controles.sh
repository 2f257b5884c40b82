# At first the title names the controls; once the card's first seconds are over, or the walk
# has begun, it no longer does (and the card stays until a key).
. "$(dirname "${BASH_SOURCE[0]}")/../../apoyo.sh"

for como in espera tecla; do
  arrancar
  esperar 5 "el título nombra los controles ($como)" titulo_dice "— rueda ritmo · Impr Pant o Ctrl+F5 guardar · Pausa o clic derecho pausa · F11 pantalla completa"
  if [ "$como" = tecla ]; then
    tecla a
    esperar 5 "los controles dejan el título tras la tecla" titulo_no_dice "rueda ritmo"
  else
    esperar 15 "los controles dejan el título de la portada" titulo_no_dice "rueda ritmo"
    tarjeta_visible || falla "la portada se fue sola"
  fi
  acabar
done
