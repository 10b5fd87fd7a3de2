// The calling convention of every slot of the host's interfaces, of the module's exports and of
// the class initialisers and disposers the host calls. The interfaces are COM-style tables, so on
// 32-bit Windows they use the COM convention, __stdcall (the callee pops its arguments, the
// object is the first stack argument). This is the one assumption about the host that its
// declarations do not settle. Elsewhere the platform has a single convention and this is empty.
#ifndef ZAMU_HOST_MOA_CALL_H_
#define ZAMU_HOST_MOA_CALL_H_

#if defined(_WIN32) && !defined(_WIN64)
#define ZAMU_CALL __stdcall
#else
#define ZAMU_CALL
#endif

#endif  // ZAMU_HOST_MOA_CALL_H_
