// The standard streams of a process started with some of them closed (a launcher, a daemon).
#pragma once

namespace mv {

// A closed standard stream would hand its number to the next file or connection opened, and a
// text or a message would land inside it. Standing in with /dev/null opened for reading keeps
// the number taken while every write to it still fails.
void ocupar_cerrados();

}  // namespace mv
