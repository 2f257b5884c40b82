#!/usr/bin/env bash
# Prueba del proyecto en una máquina Debian 12 recién instalada: crea con debootstrap una raíz
# mínima (variante minbase, más git y sudo) desde las fuentes de apt de esta máquina, clona en
# ella lo confirmado (HEAD) como lo haría un usuario y, como usuario normal con sudo, ejecuta
# ./morvela morvela3 (hasta que construye y arranca) y ./morvela pruebas.
#   maquina-nueva.sh [--conservar] [--root]
#     --conservar  deja la raíz para mirarla después
#     --root       lo ejecuta todo como root dentro de la raíz, como en un contenedor
# Necesita root (o sudo). Tarda varios minutos: descarga e instala todos los paquetes.
set -euo pipefail
raiz_proyecto="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
conservar=0
como_root=0
for opcion in "$@"; do
  case "$opcion" in
    --conservar) conservar=1 ;;
    --root) como_root=1 ;;
    -h | --help)
      sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "maquina-nueva: opción desconocida: $opcion (pruebe --help)" >&2
      exit 2
      ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    exec sudo -- "$0" "$@"
  fi
  echo "maquina-nueva: hace falta ser root (o tener sudo) para crear la raíz con debootstrap" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "maquina-nueva: instalando debootstrap" >&2
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends debootstrap >/dev/null
fi
commit="$(git -C "$raiz_proyecto" rev-parse HEAD)"
if [ -n "$(git -C "$raiz_proyecto" status --porcelain)" ]; then
  echo "maquina-nueva: hay cambios sin confirmar; se prueba solo lo confirmado (${commit:0:12})" >&2
fi

# The Debian entries of this machine's apt sources (deb822 stanzas for bookworm and its
# updates and security suites), and the first of their URIs as debootstrap's mirror.
fuentes="$(
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         { bien = 0; n = split($0, l, "\n")
           for (i = 1; i <= n; i++)
             if (l[i] ~ /^Suites:/ && l[i] ~ /[ \t]bookworm(-updates|-security)?([ \t]|$)/) bien = 1
           if (bien) print }' "$f"
  done
)"
lista=""
if [ -f /etc/apt/sources.list ]; then
  lista="$(grep -E '^deb[[:space:]].*[[:space:]]bookworm(-updates|-security)?[[:space:]]' /etc/apt/sources.list || true)"
fi
espejo="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' <<<"$fuentes" | grep -v security | head -n1)"
[ -n "$espejo" ] || espejo="$(awk '$3 == "bookworm" { print $2; exit }' <<<"$lista")"
if [ -z "$espejo" ]; then
  echo "maquina-nueva: las fuentes de apt de esta máquina no tienen Debian 12 (bookworm)" >&2
  exit 1
fi

base="$(mktemp -d /var/tmp/morvela-maquina.XXXXXX)"
raiz="$base/raiz"
registro="$base/registro.txt"

# Mount points still in use below the new root, deepest first.
montajes_dentro() {
  awk -v r="$raiz" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Processes whose root is the new one.
dentro() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$raiz" ] && echo "${p#/proc/}"
  done
  return 0
}

limpiar() {
  local estado=$? pid m
  trap - EXIT INT TERM HUP
  # The step under way, and whatever the run left inside the root (Xvfb, a browser).
  if [ -n "$paso" ]; then
    kill -KILL -- "-$paso" 2>/dev/null || true
    wait "$paso" 2>/dev/null || true
  fi
  for _ in $(seq 50); do
    pid="$(dentro)"
    [ -z "$pid" ] && break
    kill -KILL $pid 2>/dev/null || true
    sleep 0.1
  done
  for m in $(montajes_dentro); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  if [ -n "$(montajes_dentro)" ]; then
    echo "maquina-nueva: no se pudo desmontar todo; se deja $base sin borrar:" >&2
    montajes_dentro >&2
  elif [ "$conservar" = 1 ] || { [ "$estado" -ne 0 ] && [ "$estado" -ne 130 ] && [ "$estado" -ne 143 ]; }; then
    # A failure keeps what it found; an interrupted run leaves nothing.
    echo "maquina-nueva: la raíz queda en $raiz y el registro en $registro" >&2
  else
    rm -rf --one-file-system "$base"
  fi
  exit "$estado"
}
paso=""
trap limpiar EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Each long step in a session of its own, waited for here: an interrupt reaches this script
# at once, and the trap can end the whole step.
en_fondo() {
  local estado=0
  setsid "$@" &
  paso=$!
  wait "$paso" || estado=$?
  paso=""
  return "$estado"
}

inicio=$SECONDS
tramo() {
  printf '\n== %s (%d s)\n' "$1" $((SECONDS - inicio)) | tee -a "$registro"
}

tramo "debootstrap --variant=minbase bookworm desde $espejo"
en_fondo debootstrap --variant=minbase --include=git,sudo bookworm "$raiz" "$espejo" >>"$registro" 2>&1 || {
  tail -n 20 "$registro" >&2
  echo "maquina-nueva: debootstrap falló" >&2
  exit 1
}

# apt as this machine has it: the same sources, and its proxy and date checks (a frozen mirror
# may serve lists past their validity).
rm -f "$raiz/etc/apt/sources.list"
[ -n "$fuentes" ] && printf '%s\n' "$fuentes" >"$raiz/etc/apt/sources.list.d/debian.sources"
[ -n "$lista" ] && printf '%s\n' "$lista" >"$raiz/etc/apt/sources.list"
apt-config dump | grep -E '^Acquire::([a-z]+::Proxy|Check-Valid-Until|Check-Date) ' \
  >"$raiz/etc/apt/apt.conf.d/00anfitrion" || true
cp /etc/resolv.conf "$raiz/etc/resolv.conf"
[ -s "$raiz/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(cat "$raiz/etc/hostname")" \
  >"$raiz/etc/hosts"

# A plain user who may use sudo, as on a desktop install.
chroot "$raiz" useradd -m -s /bin/bash usuario
echo 'usuario ALL=(ALL) NOPASSWD: ALL' >"$raiz/etc/sudoers.d/usuario"
chmod 0440 "$raiz/etc/sudoers.d/usuario"

# Only the certificate settings cross over (for a network behind a TLS-inspecting proxy),
# with copies of the files they name; and the proxy, if this machine has one.
entorno=(HOME=/home/usuario USER=usuario LOGNAME=usuario SHELL=/bin/bash
  PATH=/usr/local/bin:/usr/bin:/bin)
quien=(/usr/sbin/runuser -u usuario --)
if [ "$como_root" = 1 ]; then
  entorno=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  quien=()
fi
for v in SSL_CERT_FILE SSL_CERT_DIR NODE_EXTRA_CA_CERTS REQUESTS_CA_BUNDLE CURL_CA_BUNDLE; do
  ruta="${!v:-}"
  if [ -z "$ruta" ] || [ ! -e "$ruta" ]; then continue; fi
  copia="/usr/local/share/certificados-anfitrion/$v"
  mkdir -p "$raiz$(dirname "$copia")"
  cp -rL "$ruta" "$raiz$copia"
  entorno+=("$v=$copia")
done
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  [ -n "${!v:-}" ] && entorno+=("$v=${!v}")
done

mount -t proc proc "$raiz/proc"
mount --rbind /sys "$raiz/sys"
mount --make-rslave "$raiz/sys"
mount --bind /dev "$raiz/dev"
mount --bind /dev/pts "$raiz/dev/pts"
mount -t tmpfs -o mode=1777 shm "$raiz/dev/shm"

# The branch too, if there is one, so the clone is on it as a user's would be.
rama="$(git -C "$raiz_proyecto" symbolic-ref -q --short HEAD || true)"
git -C "$raiz_proyecto" bundle create "$raiz/tmp/morvela.bundle" HEAD ${rama:+"$rama"} >>"$registro" 2>&1
chmod 0644 "$raiz/tmp/morvela.bundle"

como_usuario() {
  en_fondo bash -c 'r="$1"; shift; "$@" </dev/null 2>&1 | tee -a "$r"; exit "${PIPESTATUS[0]}"' _ \
    "$registro" chroot "$raiz" "${quien[@]}" env -i "${entorno[@]}" \
    bash -c "cd ~ && $1"
}

tramo "git clone (${commit:0:12})"
como_usuario 'git clone -q /tmp/morvela.bundle morvela'

tramo "./morvela morvela3"
estado=0
como_usuario 'cd morvela && ./morvela morvela3' || estado=$?
# Without a display the program says so and gives up: that is where it would start.
if [ "$estado" -ne 1 ] || ! tail -n 5 "$registro" | grep -q 'no se puede entrar en modo gráfico'; then
  echo "maquina-nueva: ./morvela morvela3 no llegó a arrancar (estado $estado)" >&2
  exit 1
fi

tramo "./morvela pruebas"
estado=0
como_usuario 'cd morvela && ./morvela pruebas' || estado=$?
tramo "fin"
if [ "$estado" -ne 0 ]; then
  echo "maquina-nueva: ./morvela pruebas falló (estado $estado) en la máquina nueva" >&2
  exit 1
fi
quien_fue="como usuario"
[ "$como_root" = 1 ] && quien_fue="como root"
echo "maquina-nueva: ./morvela morvela3 y ./morvela pruebas bien en Debian 12 nuevo ($quien_fue), en $((SECONDS - inicio)) s"
