/*
 * Runs zamu-host as a child process and turns its JSON output into blobs, one line per event.
 * Start has to come first, as it launches the child and uses up the connection line; each
 * NextFrame call then reads at most one more line, so frames arrive in the order they were
 * printed.
 */
#include "tests/tools/zamu_host_reader.h"

#include "tests/support/json_reader.h"

namespace zamu {
namespace {

double Number(const Json& blob, const char* key) {
  const Json* value = blob.Find(key);
  return value == nullptr ? -99 : value->number;
}

}  // namespace

::testing::AssertionResult ZamuHostReader::Start(const std::string& address) {
  if (!child_.Start(program_, {"--xtra", xtra_, "--json", address})) {
    return ::testing::AssertionFailure() << "spawn failed";
  }
  std::string line;
  // Compared as text, so even a change of key order or spacing fails the start.
  if (!child_.ReadLine(&line, patience_) || line != R"({"CMD":0,"CID":1})") {
    return ::testing::AssertionFailure() << "no connection: '" << line << "' " << child_.err();
  }
  return ::testing::AssertionSuccess();
}

bool ZamuHostReader::NextFrame(std::vector<HostBlob>* blobs, std::chrono::milliseconds timeout) {
  std::string line;
  if (!child_.ReadLine(&line, timeout)) return false;
  Json event;
  if (!ParseJson(line, &event)) {
    ADD_FAILURE() << "not JSON: " << line;
    return false;
  }
  const Json* cmd = event.Find("CMD");
  const Json* vev = event.Find("VEV");
  if (cmd == nullptr || cmd->number != 3 || vev == nullptr) {
    ADD_FAILURE() << "not a frame: " << line;
    return false;
  }
  // Emptied only once the line has proved to be a frame, so a false return leaves the caller's
  // blobs as they were.
  blobs->clear();
  for (const Json& blob : vev->elements) {
    blobs->push_back({static_cast<int>(Number(blob, "id")), Number(blob, "x"), Number(blob, "y"),
                      Number(blob, "dx"), Number(blob, "dy"), Number(blob, "accel")});
  }
  return true;
}

}  // namespace zamu
