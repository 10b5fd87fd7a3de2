// Plain records and codes shared with the authoring host: ids, values, symbols, result codes and
// the host's record of one method call. Everything here is pointer-free except MethodCall, and
// keeps the byte layout the host uses.
#ifndef ZAMU_HOST_MOA_TYPES_H_
#define ZAMU_HOST_MOA_TYPES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/moa_call.h"

namespace zamu {

// Host result code: 0 is success, anything else a failure.
using MoaError = int32_t;

// One argument word of a host slot whose argument types the module does not fix.
using MoaWord = uintptr_t;

// A 16-byte class or interface id, laid out as such ids usually are: a little-endian 32-bit
// group, two little-endian 16-bit groups, then eight bytes in the order written.
struct MoaID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(MoaID) == 16, "ids are 16 bytes");

// Ids are equal when all four 32-bit words are equal.
inline bool SameId(const MoaID& a, const MoaID& b) {
  uint32_t wa[4];
  uint32_t wb[4];
  std::memcpy(wa, &a, sizeof wa);
  std::memcpy(wb, &b, sizeof wb);
  return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3];
}

// The host's opaque value handle: two 32-bit words. Both zero is the empty value.
struct HostValue {
  uint32_t word[2];
};
static_assert(sizeof(HostValue) == 8, "host values are 8 bytes");
static_assert(alignof(HostValue) == 4, "host values are two 32-bit words");

inline constexpr HostValue kEmptyValue = {{0, 0}};

// The host's interned symbol; names are compared without regard to case. 0 is no symbol.
using HostSymbol = uint32_t;

// Value type codes as ValueType reports them.
inline constexpr int32_t kValueTypeSymbol = 2;
inline constexpr int32_t kValueTypeString = 3;

// Result codes of the value interface.
inline constexpr MoaError kErrNotSupported = static_cast<MoaError>(0x800407F1u);
inline constexpr MoaError kErrNoSuchProperty = static_cast<MoaError>(0x800407D5u);
inline constexpr MoaError kErrNoSuchMethod = static_cast<MoaError>(0x800407DFu);

// Result codes of the module's exports and creators.
inline constexpr MoaError kErrOutOfMemory = static_cast<MoaError>(0x80040002u);
inline constexpr MoaError kErrObjectsAlive = static_cast<MoaError>(0x80040003u);
inline constexpr MoaError kErrNoSuchInterface = static_cast<MoaError>(0x80040004u);
inline constexpr MoaError kErrNoSuchClass = static_cast<MoaError>(0x80040005u);

// Answered by an adapter operation whose host service could not be had, and by a query for an
// interface that an object does not have.
inline constexpr MoaError kErrNoInterface = static_cast<MoaError>(0x80004002u);

// The host's record of one method call on a value object.
struct MethodCall {
  uint32_t reserved[2];  // not read by the module; zero in every record it builds
  HostSymbol selector;   // method name (for the class-level Call: the handler number)
  HostValue result;      // where the method leaves its result
  int32_t argCount;      // number of values in args
  HostValue* args;       // args[0] is never read by a method; its own arguments start at args[1]
};
static_assert(offsetof(MethodCall, selector) == 8, "selector at byte 8");
static_assert(offsetof(MethodCall, result) == 12, "result at byte 12");
static_assert(offsetof(MethodCall, argCount) == 20, "argument count at byte 20");
static_assert(offsetof(MethodCall, args) == 24, "arguments at byte 24");

// One element of the class-info array that DllGetClassInfo hands to the host.
struct ClassInfoRecord {
  MoaID classId;
  uint32_t classVersion;
  MoaID interfaceId;
  uint32_t interfaceVersionOrOne;
};
static_assert(sizeof(ClassInfoRecord) == 40, "class-info records are 40 bytes");
static_assert(offsetof(ClassInfoRecord, interfaceId) == 20, "interface id at byte 20");

// Version value of every class and interface of the class table.
inline constexpr uint32_t kMoaVersion = 0x0B0000C0u;

}  // namespace zamu

#endif  // ZAMU_HOST_MOA_TYPES_H_
