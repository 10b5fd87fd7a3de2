#include "tools/zamu-host/change_view.h"

#include <cstdio>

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
                       const std::vector<BlobSample>& blobs) {
  switch (cmd) {
    case kCmdOpened:
      Connection(cid, "open", address);
      break;
    case kCmdConnectFailed:
      Connection(cid, "failed", address);
      break;
    case kCmdClosed: {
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

void ChangeView::Frame(int32_t cid, const std::vector<BlobSample>& blobs) {
  std::map<int32_t, BlobSample>& before = live_[cid];
  std::map<int32_t, BlobSample> now;
  for (const BlobSample& blob : blobs) {
    if (!now.emplace(blob.id, blob).second) continue;  // a repeated id: its first sample counts
    auto old = before.find(blob.id);
    if (old == before.end()) {
      Blob(cid, "add", blob);
    } else if (old->second.x != blob.x || old->second.y != blob.y) {
      Blob(cid, "move", blob);
    }
  }
  for (const auto& entry : before) {
    if (now.count(entry.first) == 0) Deleted(cid, entry.first);
  }
  before.swap(now);
}

void ChangeView::Connection(int32_t cid, const char* change, const std::string& address) {
  if (json_) {
    line_ = "{\"CID\":" + std::to_string(cid) + ",\"change\":\"" + change + '"';
    if (!address.empty()) line_ += ",\"address\":" + JsonString(address);
    line_ += "}\n";
  } else {
    line_ = "CID " + std::to_string(cid) + ' ' + change;
    if (!address.empty()) line_ += ' ' + address;
    line_ += '\n';
  }
  out_ << line_;
}

void ChangeView::Blob(int32_t cid, const char* change, const BlobSample& b) {
  if (json_) {
    line_ = "{\"CID\":" + std::to_string(cid) + ",\"change\":\"" + change +
            "\",\"id\":" + std::to_string(b.id) + ",\"x\":" + JsonNumber(b.x) +
            ",\"y\":" + JsonNumber(b.y) + ",\"dx\":" + JsonNumber(b.dx) +
            ",\"dy\":" + JsonNumber(b.dy) + ",\"accel\":" + JsonNumber(b.accel) + "}\n";
  } else {
    line_ = "CID " + std::to_string(cid) + ' ' + change + ' ' + std::to_string(b.id) +
            (change[0] == 'a' ? " at " : " to ") + Fixed(b.x) + ' ' + Fixed(b.y) + '\n';
  }
  out_ << line_;
}

void ChangeView::Deleted(int32_t cid, int32_t id) {
  if (json_) {
    line_ = "{\"CID\":" + std::to_string(cid) + ",\"change\":\"del\",\"id\":" + std::to_string(id) +
            "}\n";
  } else {
    line_ = "CID " + std::to_string(cid) + " del " + std::to_string(id) + '\n';
  }
  out_ << line_;
}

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
