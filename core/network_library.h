// The network library's start for the module's whole stay in the process.
#ifndef ZAMU_CORE_NETWORK_LIBRARY_H_
#define ZAMU_CORE_NETWORK_LIBRARY_H_

namespace zamu {

// The first call starts the library once more for the module, the others do nothing; that
// start is never ended. The library cannot be started again after its last end in a process (a
// thread's log category keeps the ended log, and the next error message writes into it), so
// the objects' own start and end pairs nest inside this one and never bring it to its end. The
// process's exit ends it (the shared library's own clean-up; the Windows DLL, which links the
// library in, is not worth an end under the loader's lock).
void HoldNetworkLibrary();

}  // namespace zamu

#endif  // ZAMU_CORE_NETWORK_LIBRARY_H_
