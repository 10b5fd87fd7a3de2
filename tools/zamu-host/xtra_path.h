// Where zamu-host finds the xtra when --xtra does not say.
#ifndef ZAMU_TOOLS_ZAMU_HOST_XTRA_PATH_H_
#define ZAMU_TOOLS_ZAMU_HOST_XTRA_PATH_H_

#include <string>

namespace zamu {

// zamu.xtra next to the running executable if it is there, else the xtra of the build that
// made this executable if that is there, else the first of these (so a message can name it).
std::string DefaultXtraPath();

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_XTRA_PATH_H_
