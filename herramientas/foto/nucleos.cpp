#include "nucleos.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace mv::foto {

namespace {

constexpr int MAX_NUCLEOS = 256;  // the most --trabajos allows

bool leer(const std::string& ruta, std::string& contenido) {
  std::ifstream f(ruta);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  contenido = s.str();
  return true;
}

std::vector<std::string> partir(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream f(s);
  while (std::getline(f, t, sep)) v.push_back(t);
  return v;
}

bool entero(const std::string& s, long& v) {
  const std::size_t desde = !s.empty() && s[0] == '-';
  if (s.size() <= desde || s.size() > 18) return false;
  for (std::size_t i = desde; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  v = std::atol(s.c_str());
  return true;
}

// CPUs rounded up: a quota of 1.5 CPUs is best used by two runs, throttled, than by one.
int en_nucleos(long cuota, long periodo) {
  if (cuota <= 0 || periodo <= 0) return 0;
  return static_cast<int>(std::min<long>((cuota + periodo - 1) / periodo, MAX_NUCLEOS));
}

// cpu.max: "max 100000" when unlimited, else "QUOTA PERIOD".
int cuota_v2(const std::string& carpeta) {
  std::string t;
  if (!leer(carpeta + "/cpu.max", t)) return 0;
  std::istringstream s(t);
  std::string q, p;
  long cuota = 0, periodo = 0;
  if (!(s >> q >> p) || q == "max" || !entero(q, cuota) || !entero(p, periodo)) return 0;
  return en_nucleos(cuota, periodo);
}

// cpu.cfs_quota_us is -1 when unlimited.
int cuota_v1(const std::string& carpeta) {
  std::string q, p;
  long cuota = 0, periodo = 0;
  if (!leer(carpeta + "/cpu.cfs_quota_us", q) || !leer(carpeta + "/cpu.cfs_period_us", p)) return 0;
  while (!q.empty() && (q.back() == '\n' || q.back() == ' ')) q.pop_back();
  while (!p.empty() && (p.back() == '\n' || p.back() == ' ')) p.pop_back();
  if (!entero(q, cuota) || !entero(p, periodo)) return 0;
  return en_nucleos(cuota, periodo);
}

// mountinfo writes a space in a path as \040, and so on.
std::string sin_escapes(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto octal = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

struct Montaje {
  std::string raiz, punto;  // the cgroup seen at the mount point, and where it is mounted
};

// The tightest quota from the cgroup at ruta up to the top of its mount, each level read by
// cuota.
int por_la_rama(const std::string& raiz, const Montaje& m, const std::string& ruta,
                int (*cuota)(const std::string&)) {
  // The path is relative to the root of the hierarchy; the mount may show only part of it.
  std::string dentro;
  if (m.raiz == "/")
    dentro = ruta;
  else if (ruta == m.raiz || ruta.compare(0, m.raiz.size() + 1, m.raiz + "/") == 0)
    dentro = ruta.substr(m.raiz.size());
  while (!dentro.empty() && dentro.back() == '/') dentro.pop_back();
  int menor = 0;
  for (;;) {
    const int c = cuota(raiz + m.punto + dentro);
    if (c > 0 && (menor == 0 || c < menor)) menor = c;
    if (dentro.empty()) break;
    dentro.erase(dentro.rfind('/'));
  }
  return menor;
}

}  // namespace

int nucleos_de_cuota(const std::string& raiz) {
  std::string grupos, montajes;
  if (!leer(raiz + "/proc/self/cgroup", grupos) || !leer(raiz + "/proc/self/mountinfo", montajes))
    return 0;
  // "ID:CONTROLLERS:PATH": v2 has ID 0 and no controllers; v1's cpu may share a line with
  // cpuacct.
  std::string ruta_v2, ruta_v1;
  bool hay_v2 = false, hay_v1 = false;
  for (const std::string& linea : partir(grupos, '\n')) {
    const auto a = linea.find(':');
    const auto b = a == std::string::npos ? a : linea.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string id = linea.substr(0, a), controladores = linea.substr(a + 1, b - a - 1);
    const std::string ruta = linea.substr(b + 1);
    if (id == "0" && controladores.empty()) {
      hay_v2 = true;
      ruta_v2 = ruta;
    }
    for (const std::string& c : partir(controladores, ','))
      if (c == "cpu") {
        hay_v1 = true;
        ruta_v1 = ruta;
      }
  }
  // "ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS"
  std::vector<Montaje> v2, v1;
  for (const std::string& linea : partir(montajes, '\n')) {
    std::istringstream s(linea);
    std::vector<std::string> c;
    std::string t;
    while (s >> t) c.push_back(t);
    const auto guion = std::find(c.begin(), c.end(), "-");
    if (c.size() < 5 || guion == c.end() || c.end() - guion < 4) continue;
    const Montaje m{sin_escapes(c[3]), sin_escapes(c[4])};
    const std::string& tipo = guion[1];
    if (tipo == "cgroup2") v2.push_back(m);
    if (tipo == "cgroup")
      for (const std::string& o : partir(guion[3], ','))
        if (o == "cpu") v1.push_back(m);
  }
  int menor = 0;
  const auto tomar = [&](int c) {
    if (c > 0 && (menor == 0 || c < menor)) menor = c;
  };
  if (hay_v2)
    for (const Montaje& m : v2) tomar(por_la_rama(raiz, m, ruta_v2, cuota_v2));
  if (hay_v1)
    for (const Montaje& m : v1) tomar(por_la_rama(raiz, m, ruta_v1, cuota_v1));
  return menor;
}

int nucleos_de_afinidad() {
  // A mask as large as the kernel's: a fixed cpu_set_t fails past 1024 CPUs.
  for (int n = 1024; n <= (1 << 20); n *= 2) {
    cpu_set_t* m = CPU_ALLOC(n);
    if (!m) return 0;
    const std::size_t tam = CPU_ALLOC_SIZE(n);
    if (sched_getaffinity(0, tam, m) == 0) {
      const int cuenta = CPU_COUNT_S(tam, m);
      CPU_FREE(m);
      return cuenta;
    }
    CPU_FREE(m);
    if (errno != EINVAL) return 0;
  }
  return 0;
}

int nucleos_disponibles() {
  int n = nucleos_de_afinidad();
  if (n <= 0) n = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  const int cuota = nucleos_de_cuota();
  if (cuota > 0 && cuota < n) n = cuota;
  return std::clamp(n, 1, MAX_NUCLEOS);
}

}  // namespace mv::foto
