// Prints host values as the host's message window does.
#ifndef ZAMU_STAGE_VALUE_PRINTER_H_
#define ZAMU_STAGE_VALUE_PRINTER_H_

#include <string>

#include "host/moa_types.h"

namespace zamu {
namespace stage {

class Host;

// 3, 0.5000, "text", #name, [1, 2], [#CMD: 3, #CID: 1], [], [:], <Void>; a module object
// prints as the text of its StringForm, a script object as (script "name"), a value that is not
// live as <Invalid>.
std::string PrintValue(Host& host, HostValue value);

// A floating-point number with four decimals, as the message window shows it: 0.5000.
std::string FormatFloat(double number);

// An id in braced form: {8D589EEB-B36F-4F20-9BFB-6185D5F8F2F9}.
std::string FormatId(const MoaID& id);

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_VALUE_PRINTER_H_
