// How many runs at once by default: the CPUs this process may really use, which on a shared
// machine (taskset, a Slurm task, a container, a systemd slice) is often far fewer than the
// machine has.
#pragma once

#include <string>

namespace mv::foto {

// The CPUs of the process's affinity mask, no more than its cgroup's CPU quota allows
// (rounded up), at least 1.
int nucleos_disponibles();

// The CPUs in the affinity mask; 0 when it cannot be read.
int nucleos_de_afinidad();

// The CPU quota, in CPUs rounded up, of the cgroup the process is in and every cgroup above
// it, whichever is tightest, cgroup v2 (cpu.max) or v1 (cpu.cfs_quota_us over
// cpu.cfs_period_us); 0 when none is set. raiz is prepended to every path read
// (/proc/self/cgroup, /proc/self/mountinfo and the mount points found there): "" for this
// system.
int nucleos_de_cuota(const std::string& raiz = "");

}  // namespace mv::foto
