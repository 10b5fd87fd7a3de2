/*
 * Turns delivered events into lines of text or JSON by comparing each frame with the previous one
 * of the same connection. Event notes the time and picks the writer; Frame works out which blobs
 * came, moved or went. Every line is put together in the shared line_ between Begin and End, so
 * one line must be ended before the next begins. BlobsOfEvent stands apart and turns a script
 * event into the samples Event takes.
 */
#include "tools/zamu-host/change_view.h"

#include <cstdio>

#include "tools/common/json_text.h"
#include "tools/zamu-host/value_json.h"

namespace zamu {
namespace {

std::string Fixed(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
  return text;
}

}  // namespace

void ChangeView::Event(int32_t cmd, int32_t cid, const std::string& address,
                       const std::vector<BlobSample>& blobs, double seconds) {
  // Set before anything is written, because Begin and End take the time from here.
  seconds_ = seconds;
  switch (cmd) {
    case kCmdOpened:
      Connection(cid, "open", address);
      break;
    case kCmdConnectFailed:
      Connection(cid, "failed", address);
      break;
    case kCmdClosed: {
      // Looked up with find, so closing a connection that never had a frame leaves no empty entry
      // behind.
      auto connection = live_.find(cid);
      if (connection != live_.end()) {
        for (const auto& entry : connection->second) Deleted(cid, entry.first);
        live_.erase(connection);
      }
      Connection(cid, "close", "");
      break;
    }
    case kCmdFrame:
      Frame(cid, blobs);
      break;
    default:
      break;
  }
}

// Adds and moves come in frame order, then deletions in ascending id order. With 3 and 7 known, a
// frame of 9 and a shifted 7 writes add 9, move 7, del 3. An empty frame deletes every blob.
void ChangeView::Frame(int32_t cid, const std::vector<BlobSample>& blobs) {
  // The first frame of a connection creates an empty map here, so all its blobs count as added.
  std::map<int32_t, BlobSample>& before = live_[cid];
  std::map<int32_t, BlobSample> now;
  for (const BlobSample& blob : blobs) {
    if (!now.emplace(blob.id, blob).second) continue;  // a repeated id: its first sample counts
    auto old = before.find(blob.id);
    // The positions are compared exactly, and a change of velocity or accel alone writes no line.
    if (old == before.end()) {
      Blob(cid, "add", blob);
    } else if (old->second.x != blob.x || old->second.y != blob.y) {
      Blob(cid, "move", blob);
    }
  }
  for (const auto& entry : before) {
    if (now.count(entry.first) == 0) Deleted(cid, entry.first);
  }
  // The whole frame is kept, including blobs that wrote no line, so the next comparison is with
  // this frame and not with the last line written.
  before.swap(now);
}

void ChangeView::Begin(int32_t cid) {
  if (json_) {
    line_ = "{\"CID\":" + std::to_string(cid);
  } else {
    char time[32];
    std::snprintf(time, sizeof time, "%8.3f CID ", seconds_);
    line_ = time + std::to_string(cid);
  }
}

void ChangeView::End() {
  if (json_) {
    char time[32];
    std::snprintf(time, sizeof time, ",\"time\":%.6f}", seconds_);
    line_ += time;
  }
  line_ += '\n';
  out_ << line_;
}

void ChangeView::Connection(int32_t cid, const char* change, const std::string& address) {
  Begin(cid);
  if (json_) {
    line_ += ",\"change\":\"" + std::string(change) + '"';
    if (!address.empty()) line_ += ",\"address\":" + JsonString(address);
  } else {
    line_ += ' ' + std::string(change);
    if (!address.empty()) line_ += ' ' + address;
  }
  End();
}

void ChangeView::Blob(int32_t cid, const char* change, const BlobSample& b) {
  Begin(cid);
  if (json_) {
    line_ += ",\"change\":\"" + std::string(change) + "\",\"id\":" + std::to_string(b.id) +
             ",\"x\":" + JsonNumber(b.x) + ",\"y\":" + JsonNumber(b.y) +
             ",\"dx\":" + JsonNumber(b.dx) + ",\"dy\":" + JsonNumber(b.dy) +
             ",\"accel\":" + JsonNumber(b.accel);
  } else {
    // The first letter tells "add" from "move": "add 7 at ...", "move 7 to ...".
    line_ += ' ' + std::string(change) + ' ' + std::to_string(b.id) +
             (change[0] == 'a' ? " at " : " to ") + Fixed(b.x) + ' ' + Fixed(b.y) + " v " +
             Fixed(b.dx) + ' ' + Fixed(b.dy);
  }
  End();
}

void ChangeView::Deleted(int32_t cid, int32_t id) {
  Begin(cid);
  if (json_) {
    line_ += ",\"change\":\"del\",\"id\":" + std::to_string(id);
  } else {
    line_ += " del " + std::to_string(id);
  }
  End();
}

// Gives one sample per list element, in list order. A property that is absent or doesn't convert
// counts as 0 and the sample stays; an event without VEV gives no samples.
std::vector<BlobSample> BlobsOfEvent(stage::Host& host, HostValue event) {
  std::vector<BlobSample> blobs;
  auto list = host.Property(event, "VEV");
  if (!list) return blobs;
  for (HostValue entry : host.Elements(*list)) {
    BlobSample b{};
    auto number = [&](const char* key) {
      auto value = host.Property(entry, key);
      return value ? host.FloatOf(*value).value_or(0) : 0.0;
    };
    if (auto id = host.Property(entry, "id")) b.id = host.IntegerOf(*id).value_or(0);
    b.x = static_cast<float>(number("x"));
    b.y = static_cast<float>(number("y"));
    b.dx = static_cast<float>(number("dx"));
    b.dy = static_cast<float>(number("dy"));
    b.accel = static_cast<float>(number("accel"));
    blobs.push_back(b);
  }
  return blobs;
}

}  // namespace zamu
