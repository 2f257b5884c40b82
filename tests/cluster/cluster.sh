#!/usr/bin/env bash
# The atlas on the engines clusters really use, on this machine alone: a one-node Slurm
# cluster (munged, slurmctld and slurmd on a private configuration in a temporary folder, no
# system service) runs morvelafoto-slurm; GNU parallel runs the README's command over ssh to
# an sshd on a private port with a throwaway key. Each merged atlas must equal, byte for
# byte, the one made at once; so must one whose task was killed midway and resubmitted by
# the same command. Everything runs in a network namespace of its own, loopback only, where
# the machine allows one.
#   cluster.sh CARPETA_DE_CONSTRUCCION
# Exit status 0 if it all holds, 1 if not, 77 when the machine cannot set it up (the reason
# on stderr).
set -uo pipefail

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?falta la carpeta de construcción}" && pwd)"
foto="$build/herramientas/foto/morvelafoto"
slurm="$raiz/herramientas/foto/morvelafoto-slurm"
PROGRAMA=morvela3 PASOS=20000 RELOJES=0:299 PARTES=4
# Long enough per run that a task is caught midway: a few seconds per part.
PASOS_LARGAS=30000000

saltar() {
  echo "cluster.sh: se salta: $*" >&2
  exit 77
}

[ -x "$foto" ] || { echo "cluster.sh: falta $foto" >&2; exit 1; }
PATH="$PATH:/usr/sbin"
for orden in munged mungekey slurmctld slurmd sbatch squeue sinfo scancel sshd ssh ssh-keygen parallel rsync python3; do
  command -v "$orden" >/dev/null || saltar "falta la orden $orden (paquetes de dependencias/cluster.txt)"
done
[ "$(id -u)" -eq 0 ] || saltar "slurmd lanza las tareas como su usuario y necesita ser root"

# A namespace of our own: only loopback, so no daemon here is reachable from outside.
if [ -z "${MORVELA_CLUSTER_AISLADO:-}" ]; then
  if unshare --net --mount true 2>/dev/null; then
    exec env MORVELA_CLUSTER_AISLADO=1 unshare --net --mount --propagation private "$0" "$@"
  fi
  echo "cluster.sh: sin espacio de red propio (unshare): los servicios escuchan en 127.0.0.1" >&2
else
  # Slurm asks for its addresses with AI_ADDRCONFIG, which counts no loopback address: one
  # from the documentation range on lo itself gives it one, and still leads nowhere.
  { ip link set lo up && ip addr add 192.0.2.1/32 dev lo; } ||
    { echo "cluster.sh: no se puede preparar la red propia" >&2; exit 1; }
fi

tmp="$(mktemp -d /tmp/morvela-cluster-XXXXXX)"
chmod 700 "$tmp"
pids=()
fallos=0

limpiar() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if [ "$fallos" -ne 0 ]; then
    echo "cluster.sh: lo hecho queda en $tmp" >&2
  else
    rm -rf "$tmp"
  fi
}
trap limpiar EXIT

falla() {
  echo "FALLO: $*" >&2
  fallos=$((fallos + 1))
}

# Waits for a condition, up to a deadline in seconds; false when it never held.
esperar() {  # segundos orden...
  local hasta=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$hasta" ] || return 1
    sleep 0.2
  done
}

puerto_libre() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# --- The atlas made at once, which every other must equal -----------------------------------

"$foto" "$PROGRAMA" --pasos "$PASOS" --reloj "$RELOJES" --atlas "$tmp/entero" ||
  { falla "el atlas de una vez"; exit 1; }
"$foto" "$PROGRAMA" --pasos "$PASOS_LARGAS" --reloj "$RELOJES" --atlas "$tmp/entero-largo" ||
  { falla "el atlas largo de una vez"; exit 1; }

iguales() {  # uno otro qué
  if ! diff -r "$1" "$2" >"$tmp/diff.txt" 2>&1; then
    falla "$3: no es igual al atlas hecho de una vez: $(head -c 600 "$tmp/diff.txt")"
  else
    echo "cluster.sh: $3: igual, byte a byte, al atlas hecho de una vez"
  fi
}

# --- munge and Slurm --------------------------------------------------------------------

m="$tmp/munge"
mkdir -m 700 "$m"
mungekey --create --keyfile="$m/munge.key" 2>"$m/mungekey.log" ||
  { falla "mungekey: $(cat "$m/mungekey.log")"; exit 1; }
munged --foreground --force --key-file="$m/munge.key" --socket="$m/munge.sock" \
  --pid-file="$m/munged.pid" --log-file="$m/munged.log" --seed-file="$m/munge.seed" \
  >"$m/munged.salida" 2>&1 &
pids+=($!)
esperar 30 test -S "$m/munge.sock" || { falla "munged no arrancó: $(cat "$m/munged.log")"; exit 1; }

s="$tmp/slurm"
mkdir -p "$s/estado" "$s/nodo"
nodo="$(slurmd -C | sed -n 's/^NodeName=\([^ ]*\).*/\1/p')"
linea_nodo="$(slurmd -C | head -n1)"
export SLURM_CONF="$s/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=morvela
SlurmctldHost=$nodo(127.0.0.1)
SlurmctldPort=$(puerto_libre)
SlurmdPort=$(puerto_libre)
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$m/munge.sock
CredType=cred/munge
StateSaveLocation=$s/estado
SlurmdSpoolDir=$s/nodo
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
$linea_nodo NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=prueba Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i -f "$SLURM_CONF" >"$s/slurmctld.salida" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$nodo" >"$s/slurmd.salida" 2>&1 &
pids+=($!)
nodo_libre() {
  [ "$(sinfo -h -n "$nodo" -o %T 2>/dev/null)" = idle ]
}
esperar 60 nodo_libre ||
  { falla "el nodo de Slurm no quedó libre: $(sinfo 2>&1; tail -n 20 "$s/slurmctld.log" "$s/slurmd.log")"; exit 1; }
echo "cluster.sh: Slurm de un nodo listo ($linea_nodo)"

cola_vacia() {  # nombre
  [ -z "$(squeue -h -n "$1" -o %i 2>/dev/null)" ]
}

nombre_de() {  # atlas
  local a
  a="$(realpath -m -- "$1")"
  echo "morvelafoto-$(basename "$a")-$(printf '%s' "$a" | cksum | cut -d' ' -f1)"
}

# A whole atlas, sent by the script and left to finish.
atlas_s="$tmp/por-slurm/atlas"
mkdir -p "$tmp/por-slurm"
if ! MORVELAFOTO="$foto" "$slurm" "$PROGRAMA" --pasos "$PASOS" --reloj "$RELOJES" \
  --partes "$PARTES" --cpus 2 --atlas "$atlas_s" >"$tmp/envio.txt" 2>&1; then
  falla "morvelafoto-slurm: $(cat "$tmp/envio.txt")"
else
  cat "$tmp/envio.txt"
  grep -Eq "arreglo de trabajos [0-9]+: $PARTES de $PARTES partes" "$tmp/envio.txt" ||
    falla "no dice el número del arreglo: $(cat "$tmp/envio.txt")"
  grep -q "el atlas estará en $atlas_s/index.html" "$tmp/envio.txt" || falla "no dice dónde estará el atlas"
  esperar 300 cola_vacia "$(nombre_de "$atlas_s")" || falla "los trabajos no terminaron en 300 s"
  iguales "$atlas_s" "$tmp/entero" "Slurm, $PARTES partes"
  # Each task ran on the CPUs it was given.
  for ((i = 0; i < PARTES; i++)); do
    r="$atlas_s.partes/registros/parte-$i.txt"
    grep -q "con 2 núcleos" "$r" 2>/dev/null || falla "la tarea $i no corrió en 2 núcleos: $(cat "$r" 2>&1)"
  done
  # The same command again: all is done, nothing is sent.
  MORVELAFOTO="$foto" "$slurm" "$PROGRAMA" --pasos "$PASOS" --reloj "$RELOJES" \
    --partes "$PARTES" --cpus 2 --atlas "$atlas_s" >"$tmp/otra.txt" 2>&1
  grep -q "el atlas ya está hecho" "$tmp/otra.txt" || falla "repetida, no dice que está hecho: $(cat "$tmp/otra.txt")"
fi

# A task killed midway: the merge is cancelled with it, and the same command sends only the
# parts not done, the killed one resuming from its journal.
atlas_m="$tmp/matado/atlas"
mkdir -p "$tmp/matado"
orden_m=(env MORVELAFOTO="$foto" "$slurm" "$PROGRAMA" --pasos "$PASOS_LARGAS" --reloj "$RELOJES"
  --partes "$PARTES" --cpus 2 --atlas "$atlas_m")
if ! "${orden_m[@]}" >"$tmp/envio-m.txt" 2>&1; then
  falla "morvelafoto-slurm (para matar): $(cat "$tmp/envio-m.txt")"
else
  arreglo="$(sed -n 's/.*arreglo de trabajos \([0-9]*\):.*/\1/p' "$tmp/envio-m.txt")"
  # Part 1 has made some runs and not all: it is in the middle.
  a_medias() {
    ls "$atlas_m.partes/parte-1/.pendientes/"*.diario >/dev/null 2>&1 &&
      [ ! -e "$atlas_m.partes/hechas/1" ]
  }
  if ! esperar 120 a_medias; then
    falla "la parte 1 nunca estuvo a medias"
  else
    scancel --signal=KILL --full "${arreglo}_1"
    nombre="$(nombre_de "$atlas_m")"
    esperar 300 cola_vacia "$nombre" || falla "la cola no se vació tras matar la tarea"
    [ ! -e "$atlas_m.partes/hechas/1" ] || falla "la tarea matada terminó antes"
    [ ! -e "$atlas_m/index.html" ] || falla "la unión corrió sin la parte matada"
    if ! "${orden_m[@]}" >"$tmp/reenvio.txt" 2>&1; then
      falla "reenvío: $(cat "$tmp/reenvio.txt")"
    else
      cat "$tmp/reenvio.txt"
      grep -Eq "arreglo de trabajos [0-9]+: 1 de $PARTES partes .*; 3 ya hechas se conservan" \
        "$tmp/reenvio.txt" || falla "el reenvío no manda solo la parte que falta"
      esperar 300 cola_vacia "$nombre" || falla "el reenvío no terminó en 300 s"
      iguales "$atlas_m" "$tmp/entero-largo" "Slurm, una tarea matada y reenviada"
    fi
  fi
fi

# --- GNU parallel over ssh --------------------------------------------------------------

h="$tmp/ssh"
mkdir -m 700 "$h"
ssh-keygen -q -t ed25519 -N '' -f "$h/clave_maquina" &&
  ssh-keygen -q -t ed25519 -N '' -f "$h/clave" || { falla "ssh-keygen"; exit 1; }
cp "$h/clave.pub" "$h/autorizadas"
p_ssh="$(puerto_libre)"
cat >"$h/sshd_config" <<EOF
Port $p_ssh
ListenAddress 127.0.0.1
HostKey $h/clave_maquina
AuthorizedKeysFile $h/autorizadas
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
PidFile $h/sshd.pid
EOF
echo "[127.0.0.1]:$p_ssh $(cut -d' ' -f1,2 "$h/clave_maquina.pub")" >"$h/conocidas"
cat >"$h/config" <<EOF
Host maquina
  HostName 127.0.0.1
  Port $p_ssh
  IdentityFile $h/clave
  IdentitiesOnly yes
  UserKnownHostsFile $h/conocidas
  StrictHostKeyChecking yes
  BatchMode yes
EOF
# sshd wants its privilege separation folder, which only its service would make.
mkdir -p /run/sshd
/usr/sbin/sshd -D -f "$h/sshd_config" -E "$h/sshd.log" &
pids+=($!)
ssh_responde() {
  ssh -F "$h/config" maquina true 2>/dev/null
}
if ! esperar 30 ssh_responde; then
  falla "sshd no responde: $(cat "$h/sshd.log")"
else
  # The README's command as it stands, on a small atlas: the clocks of each part, the passes,
  # the number of parts and this build's morvelafoto.
  p="$tmp/por-parallel"
  mkdir -p "$p"
  echo maquina >"$p/maquinas.txt"
  orden="$(sed -n '/^    parallel --sshloginfile/,/--unir/p' "$raiz/README.md" | sed 's/^    //')"
  [ -n "$orden" ] || falla "el README ya no trae la orden de parallel"
  por_parte=$((300 / PARTES))
  orden="$(sed -e "s|morvelafoto morvela3|$foto $PROGRAMA|g" -e "s|30000000|$PASOS|g" \
    -e "s|4096 + 4095|$por_parte + $((por_parte - 1))|g" -e "s|4096|$por_parte|g" \
    -e "s|seq 0 15|seq 0 $((PARTES - 1))|" -e "s|--atlas atlas3 |--atlas atlas |" <<<"$orden")"
  echo "cluster.sh: en $p: $orden"
  if ! (cd "$p" && PARALLEL_SSH="ssh -F $h/config" PARALLEL_HOME="$p/.parallel" \
    bash -c "$orden") >"$tmp/parallel.txt" 2>&1; then
    falla "la orden del README con parallel: $(tail -c 2000 "$tmp/parallel.txt")"
  else
    iguales "$p/atlas" "$tmp/entero" "GNU parallel por ssh, $PARTES partes"
    grep -q "Accepted publickey for $(id -un) from 127.0.0.1" "$h/sshd.log" ||
      falla "parallel no entró por ssh: $(tail -n 5 "$h/sshd.log")"
  fi
  # --cleanup leaves nothing behind on the machine that ran the parts.
  restos="$(find "$HOME/.parallel/tmp" -mindepth 1 -maxdepth 1 -newer "$p/maquinas.txt" 2>/dev/null)"
  [ -z "$restos" ] || falla "parallel dejó en la máquina remota: $restos"
fi

if [ "$fallos" -ne 0 ]; then
  echo "cluster.sh: $fallos fallos" >&2
  exit 1
fi
echo "cluster.sh: todo bien"
