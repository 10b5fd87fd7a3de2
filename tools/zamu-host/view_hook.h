// zamu-host --view: serves the live page of what run mode delivers. Builds without the page
// (the Windows build) answer that they have none.
#ifndef ZAMU_TOOLS_ZAMU_HOST_VIEW_HOOK_H_
#define ZAMU_TOOLS_ZAMU_HOST_VIEW_HOOK_H_

#include <memory>
#include <string>

#include "tools/zamu-host/run_mode.h"

namespace zamu {

// An observer for run mode that feeds the page. Serving starts here and stops when it is
// destroyed. Null with the reason in *error when it cannot listen (or this build has no page);
// *url is where the page is.
std::unique_ptr<DeliveryObserver> StartView(const std::string& host, int port, std::string* url,
                                            std::string* error);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_VIEW_HOOK_H_
