// The view for builds without a web server.
#include "tools/zamu-host/view_hook.h"

namespace zamu {

std::unique_ptr<DeliveryObserver> StartView(const std::string&, int, std::string*,
                                            std::string* error) {
  *error = "this build of zamu-host has no --view (it was built without cpp-httplib)";
  return nullptr;
}

}  // namespace zamu
