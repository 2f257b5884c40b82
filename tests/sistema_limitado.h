// A file system without O_TMPFILE, or also without renameat2's flags, as NFS, FAT or some FUSE
// ones are: made with seccomp for the calling process and whatever it runs, for the tests of
// the fallbacks.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>

namespace prueba {

enum class Limite {
  ninguno,
  sin_tmpfile,             // open with O_TMPFILE fails with EOPNOTSUPP
  sin_tmpfile_ni_rename2,  // also renameat2 with any flag fails with EINVAL
};

inline const char* nombre(Limite l) {
  return l == Limite::ninguno       ? "sin límites"
         : l == Limite::sin_tmpfile ? "sin O_TMPFILE"
                                    : "sin O_TMPFILE ni renameat2";
}

// False if seccomp could not be set. Irreversible: for a child process.
inline bool limitar(Limite l) {
  if (l == Limite::ninguno) return true;
  constexpr __u32 ARG = offsetof(seccomp_data, args);  // the low half of each, on x86-64
  const __u32 renameat2 = l == Limite::sin_tmpfile_ni_rename2 ? __NR_renameat2 : 0xffffffffu;
  // open and openat: O_TMPFILE's own bit in their flags (13); renameat2: any flag (12).
  sock_filter f[] = {
      /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
      /* 5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ARG + 2 * 8),
      /* 6 */ BPF_STMT(BPF_JMP | BPF_JA, 6),
      /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 2),
      /* 8 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ARG + 1 * 8),
      /* 9 */ BPF_STMT(BPF_JMP | BPF_JA, 3),
      /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, renameat2, 0, 5),
      /* 11 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ARG + 4 * 8),
      /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 3, 2),
      /* 13 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 2),
      /* 14 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      /* 15 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      /* 16 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog programa = {static_cast<unsigned short>(sizeof f / sizeof f[0]), f};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) == 0;
}

}  // namespace prueba
