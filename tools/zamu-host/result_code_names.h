// Names of the result codes a console user meets: the value interface's, the module exports'
// and the stand-in host's own.
#ifndef ZAMU_TOOLS_ZAMU_HOST_RESULT_CODE_NAMES_H_
#define ZAMU_TOOLS_ZAMU_HOST_RESULT_CODE_NAMES_H_

#include <string>

#include "host/moa_types.h"

namespace zamu {
namespace console {

// "NoSuchMethod" for 0x800407DF; empty for a code without a name.
const char* ResultCodeName(MoaError code);

// "0x800407DF NoSuchMethod", or only the hex for a code without a name.
std::string DescribeResultCode(MoaError code);

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_RESULT_CODE_NAMES_H_
