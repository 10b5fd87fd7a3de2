// The view: every delivered event goes to the page's feed as the JSON that --json prints.
#include "tools/zamu-host/view_hook.h"

#include "tools/blob_view/view_server.h"
#include "tools/common/host_port.h"
#include "tools/common/json_text.h"
#include "tools/zamu-host/value_json.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace {

class ViewObserver : public DeliveryObserver {
 public:
  bool Start(const std::string& host, int port, std::string* url, std::string* error) {
    blob_view::ViewServerSettings settings;
    settings.host = host;
    settings.port = port;
    if (!server_.Start(settings, error)) {
      if (server_.portInUse()) {
        const std::string freeOne = host == "127.0.0.1" ? "0" : host + ":0";
        *error += PortInUseHint("--view=" + freeOne);
      }
      return false;
    }
    *url = server_.url();
    return true;
  }

  void Delivered(stage::Host& host, HostValue event, int32_t cmd, int32_t cid, uint64_t blobs,
                 const std::string& address) override {
    blob_view::ViewEvent view;
    view.cmd = cmd;
    view.cid = cid;
    view.blobs = blobs;
    view.addressJson = JsonString(address);
    blob_view::ViewFeed& feed = server_.feed();
    // Connection events are kept for viewers to come; a frame nobody watches is only counted.
    if (cmd != kCmdFrame || feed.HasViewers()) view.json = ValueToJson(host, event);
    feed.Publish(view);
  }

 private:
  blob_view::ViewServer server_;
};

}  // namespace

std::unique_ptr<DeliveryObserver> StartView(const std::string& host, int port, std::string* url,
                                            std::string* error) {
  auto observer = std::make_unique<ViewObserver>();
  if (!observer->Start(host, port, url, error)) return nullptr;
  return observer;
}

}  // namespace zamu
