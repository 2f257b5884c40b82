// The default number of runs at once: the CPUs of the affinity mask, within the cgroup's quota.
#include "nucleos.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../carpeta.h"

namespace {

namespace fs = std::filesystem;

using prueba::Carpeta;

// An ofstream does not create missing folders, so the parents are made first. The unnamed stream
// closes at the end of its statement, so the text is in the file before anything reads it.
void escribir(const std::string& ruta, const std::string& texto) {
  fs::create_directories(fs::path(ruta).parent_path());
  std::ofstream(ruta) << texto;
}

const std::string V2 = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// A hybrid layout: the cpu controller sits in a v1 hierarchy, while the cgroup2 mount beside it
// has no cpu.max in the cases that use this.
const std::string V1 =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// Each case lays out a small tree of proc and sys files and passes its root to nucleos_de_cuota.
// The tightest quota from the process's cgroup up to the mount wins, and quota over period rounds
// up: 250000 / 100000 is 2.5, so 3. A result of 0 means no usable quota, be it max, -1, an
// unreadable value or a missing file.
TEST(Nucleos, LaCuotaDelCgroupEnNucleosRedondeadosHaciaArriba) {
  struct Caso {
    const char* que;
    std::map<std::string, std::string> archivos;
    int nucleos;
  };
  // Where the mount's root and the process's cgroup are both /docker/abc, no path is left to
  // append, so the quota files sit right at the mount point. mountinfo writes a space as \040, and
  // the doubled backslash puts that escape in the file.
  const std::vector<Caso> casos = {
      {"v2, quota on the process's own cgroup",
       {{"proc/self/cgroup", "0::/trabajo.slice/uno\n"},
        {"proc/self/mountinfo", V2},
        {"sys/fs/cgroup/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/trabajo.slice/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/trabajo.slice/uno/cpu.max", "250000 100000\n"}},
       3},
      {"v2, a parent's quota is tighter",
       {{"proc/self/cgroup", "0::/trabajo.slice/uno\n"},
        {"proc/self/mountinfo", V2},
        {"sys/fs/cgroup/trabajo.slice/cpu.max", "200000 100000\n"},
        {"sys/fs/cgroup/trabajo.slice/uno/cpu.max", "600000 100000\n"}},
       2},
      {"v2, under one CPU",
       {{"proc/self/cgroup", "0::/\n"},
        {"proc/self/mountinfo", V2},
        {"sys/fs/cgroup/cpu.max", "50000 100000\n"}},
       1},
      {"v2, no quota anywhere",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"proc/self/mountinfo", V2},
        {"sys/fs/cgroup/a/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}},
       0},
      {"v1, cpu shared with cpuacct",
       {{"proc/self/cgroup", "4:memory:/x\n2:cpu,cpuacct:/docker/abc\n0::/\n"},
        {"proc/self/mountinfo", V1},
        {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "150000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       2},
      {"v1, unlimited",
       {{"proc/self/cgroup", "2:cpu,cpuacct:/\n"},
        {"proc/self/mountinfo", V1},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v1, the mount shows only the container's own cgroup, under a path with a space",
       {{"proc/self/cgroup", "3:cpu:/docker/abc\n"},
        {"proc/self/mountinfo",
         "37 36 0:33 /docker/abc /mi\\040cgroup rw - cgroup cgroup rw,cpu\n"},
        {"mi cgroup/cpu.cfs_quota_us", "400000\n"},
        {"mi cgroup/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v2 quota read, the v1 hierarchy of another controller ignored",
       {{"proc/self/cgroup", "4:memory:/\n0::/s\n"},
        {"proc/self/mountinfo",
         V2 + "40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/cpu.cfs_quota_us", "100000\n"},
        {"sys/fs/cgroup/memory/cpu.cfs_period_us", "100000\n"},
        {"sys/fs/cgroup/s/cpu.max", "700000 100000\n"}},
       7},
      {"unreadable values",
       {{"proc/self/cgroup", "0::/s\n"},
        {"proc/self/mountinfo", V2},
        {"sys/fs/cgroup/s/cpu.max", "mucho 100000\n"}},
       0},
      {"no cgroup file", {{"proc/self/mountinfo", V2}}, 0},
  };
  for (const Caso& c : casos) {
    Carpeta d;
    for (const auto& [ruta, texto] : c.archivos) escribir(d.ruta + "/" + ruta, texto);
    EXPECT_EQ(mv::foto::nucleos_de_cuota(d.ruta), c.nucleos) << c.que;
  }
}

// The first n CPUs of the mask the test runs under; empty when it has fewer.
std::vector<int> primeros(int n) {
  cpu_set_t m;
  CPU_ZERO(&m);
  std::vector<int> v;
  if (sched_getaffinity(0, sizeof m, &m) != 0) return v;
  // CPU numbers may have gaps: from a mask of 2, 5 and 7, n = 2 gives 2 and 5.
  for (int c = 0; c < CPU_SETSIZE && static_cast<int>(v.size()) < n; ++c)
    if (CPU_ISSET(c, &m)) v.push_back(c);
  if (static_cast<int>(v.size()) < n) v.clear();
  return v;
}

// What a child restricted to the given CPUs writes to fd 1 from hacer; "" when it fails.
std::string en_hijo(const std::vector<int>& cpus, void (*hacer)()) {
  int p[2];
  if (pipe(p) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t m;
    CPU_ZERO(&m);
    for (int c : cpus) CPU_SET(c, &m);
    if (sched_setaffinity(0, sizeof m, &m) != 0) _exit(126);
    dup2(p[1], STDOUT_FILENO);
    close(p[0]);
    close(p[1]);
    hacer();
    // _exit leaves without flushing the stdio buffers, some perhaps copied from the parent, so
    // hacer has to flush what it prints.
    _exit(0);
  }
  // Otherwise the parent would hold a write end itself and read would never report the end. The
  // pipe is drained before waitpid, as a child blocked on a full pipe would not end.
  close(p[1]);
  std::string salida;
  char b[4096];
  ssize_t n;
  while ((n = read(p[0], b, sizeof b)) > 0) salida.append(b, static_cast<std::size_t>(n));
  close(p[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? salida : "";
}

TEST(Nucleos, SigueLaAfinidadDelProceso) {
  const int cuota = mv::foto::nucleos_de_cuota();
  for (int n : {1, 2, 3}) {
    const std::vector<int> cpus = primeros(n);
    if (cpus.empty()) GTEST_SKIP() << "el proceso no puede usar " << n << " núcleos";
    // With a quota of 2 and n = 3, nucleos_disponibles could not give 3. A skip ends the whole
    // test, but the smaller n have been checked by then.
    if (cuota > 0 && cuota < n) GTEST_SKIP() << "la cuota del cgroup da menos de " << n;
    // In a child, so that the test itself keeps its CPUs.
    const std::string cuentas = en_hijo(cpus, [] {
      std::printf("%d %d", mv::foto::nucleos_de_afinidad(), mv::foto::nucleos_disponibles());
      std::fflush(stdout);
    });
    EXPECT_EQ(cuentas, std::to_string(n) + " " + std::to_string(n));
    const std::string ayuda = en_hijo(cpus, [] {
      // The affinity mask and descriptor 1 survive execl. It returns only on failure, and then 127
      // makes en_hijo give an empty text.
      execl(MORVELAFOTO, MORVELAFOTO, "--help", static_cast<char*>(nullptr));
      _exit(127);
    });
    EXPECT_NE(ayuda.find("(por omisión,\n                           " + std::to_string(n) +
                         ": los núcleos que este proceso puede usar"),
              std::string::npos)
        << ayuda;
  }
}

// A real cgroup v1 quota, where the test may make one (as root, on a cpu hierarchy).
TEST(Nucleos, SigueUnaCuotaRealDeCgroup) {
  const std::string cpu = "/sys/fs/cgroup/cpu";
  if (!fs::exists(cpu + "/cpu.cfs_quota_us")) GTEST_SKIP() << "sin jerarquía cpu de cgroup v1";
  // With at least 3 CPUs in the mask, a result of 2 has to come from the quota.
  if (mv::foto::nucleos_de_afinidad() < 3) GTEST_SKIP() << "menos de 3 núcleos";
  const std::string grupo = cpu + "/morvela-prueba-" + std::to_string(getpid());
  std::error_code e;
  if (!fs::create_directory(grupo, e))
    GTEST_SKIP() << "no se puede crear un cgroup: " << e.message();
  {
    std::ofstream q(grupo + "/cpu.cfs_quota_us");
    q << "200000\n";
    // Closing flushes the buffered text, so a write the kernel refuses shows in q just below.
    q.close();
    // This process is still outside grupo, so a quota seen here was there before and could hide
    // the one under test.
    if (!q || mv::foto::nucleos_de_cuota() != 0) {
      rmdir(grupo.c_str());
      GTEST_SKIP() << "no se puede fijar la cuota, o ya hay una";
    }
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      // Only the child joins the group, so the quota does not bind the test process; status 3
      // tells the parent it could not get in.
      std::ofstream dentro(grupo + "/cgroup.procs");
      dentro << getpid() << "\n";
      dentro.close();
      if (!dentro) _exit(3);
      const int v = mv::foto::nucleos_disponibles();
      _exit(write(p[1], &v, sizeof v) == sizeof v ? 0 : 1);
    }
    close(p[1]);
    int v = -1;
    const ssize_t leidos = read(p[0], &v, sizeof v);
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st) && WEXITSTATUS(st) == 3) {
      rmdir(grupo.c_str());
      GTEST_SKIP() << "no se puede entrar en el cgroup";
    }
    EXPECT_EQ(leidos, static_cast<ssize_t>(sizeof v));
    // Only the quota was written; the period is the kernel's default of 100000, and 200000 /
    // 100000 is 2.
    EXPECT_EQ(v, 2) << "a quota of 200 ms every 100 ms";
  }
  // Empty once its only process has ended.
  rmdir(grupo.c_str());
}

}  // namespace
