// The page's web server: GET / answers the page, GET /events the event stream of a ViewFeed
// (Server-Sent Events). Any other method on those is 405, any other path 404. Each stream has
// a server thread of its own; one whose tab stops reading is ended once a write has waited
// `stallTimeout`, and its feed queue is bounded meanwhile, so delivery never waits for it.
#ifndef ZAMU_TOOLS_BLOB_VIEW_VIEW_SERVER_H_
#define ZAMU_TOOLS_BLOB_VIEW_VIEW_SERVER_H_

#include <chrono>
#include <memory>
#include <string>

#include "tools/blob_view/view_feed.h"

namespace zamu {
namespace blob_view {

struct ViewServerSettings {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: a free port
  std::chrono::milliseconds stallTimeout{2000};
  std::chrono::milliseconds headDeadline{3000};  // for a request's head, from its connection
  std::chrono::milliseconds statePeriod{500};    // how often every viewer gets the state
  FeedLimits limits;
};

class ViewServer {
 public:
  ViewServer();
  ~ViewServer();  // stops
  ViewServer(const ViewServer&) = delete;
  ViewServer& operator=(const ViewServer&) = delete;

  // Binds and starts serving. False with the reason in *error when it cannot listen there;
  // portInUse() then tells whether another socket held the port.
  bool Start(const ViewServerSettings& settings, std::string* error);
  bool portInUse() const;
  // Ends every stream and stops; the feed stays readable.
  void Stop();

  int port() const;         // the bound port, once started
  std::string url() const;  // "http://HOST:PORT/"
  ViewFeed& feed();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace blob_view
}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_VIEW_VIEW_SERVER_H_
