#include "tools/tuio_bridge/tuio_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zamu {
namespace {

constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

// The decoder whose packet liblo is dispatching on this thread. liblo's error handler has no
// argument of its own, and an error inside a nested bundle reaches only the handler: the
// dispatch of the outer bundle still succeeds.
thread_local TuioDecoder* tDecoding = nullptr;

}  // namespace

void TuioDecoder::OnLoError(int, const char*, const char*) {
  if (tDecoding != nullptr) tDecoding->Refuse(BadPacket::kDamagedBundle);
}

namespace {

// liblo's arguments point into the packet, 4-byte aligned, which is less than its argument
// union asks for; they are read through their bytes.
int32_t IntAt(const lo_arg* arg) {
  int32_t v;
  std::memcpy(&v, arg, sizeof v);
  return v;
}

float FloatAt(const lo_arg* arg) {
  float v;
  std::memcpy(&v, arg, sizeof v);
  return v;
}

const char* StringAt(const lo_arg* arg) { return reinterpret_cast<const char*>(arg); }

bool TypesStartWith(const char* types, int argc, const char* wanted) {
  size_t n = std::strlen(wanted);
  return static_cast<size_t>(argc) >= n && std::strncmp(types, wanted, n) == 0;
}

}  // namespace

const char* BadPacketText(BadPacket kind) {
  switch (kind) {
    case BadPacket::kNotOsc:
      return "not OSC";
    case BadPacket::kDamagedBundle:
      return "damaged bundle";
    case BadPacket::kWrongTypes:
      return "wrong type tags";
    case BadPacket::kShortSet:
      return "set with too few arguments";
    case BadPacket::kTooManySources:
      return "too many sources on one port";
    case BadPacket::kNoFramePort:
      return "no frame port for a new source";
  }
  return "?";
}

TuioDecoder::TuioDecoder(TuioProfileSet profiles) : profiles_(profiles) {}

TuioDecoder::~TuioDecoder() {
  if (server_ != nullptr) lo_server_free(server_);
}

bool TuioDecoder::Init(std::string* error) { return server_ != nullptr || MakeServer(error); }

// liblo dispatches only through a server, and every server owns a socket. A local socket in a
// private directory, unlinked at once, is one that nothing can reach; it is never read.
bool TuioDecoder::MakeServer(std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zamu-tuio-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    *error = "cannot make a directory for the OSC decoder in " + dir;
    return false;
  }
  std::string path = dir + "/d";
  server_ = lo_server_new_with_proto(path.c_str(), LO_UNIX, &TuioDecoder::OnLoError);
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
  if (server_ == nullptr) {
    *error = "liblo could not make its OSC decoder";
    return false;
  }
  // A TUIO bundle's time tag stamps the frame; it does not ask for it to be held back. With its
  // queue on, liblo would hold back a bundle dated in the future, nested ones included, so
  // every bundle is taken as immediate, as TUIO clients do. The server is made once and never
  // again: nothing a packet holds outlives its dispatch.
  lo_server_enable_queue(server_, 0, 1);
  lo_server_add_method(server_, nullptr, nullptr, &TuioDecoder::OnMessage, this);
  return true;
}

bool TuioDecoder::Decode(char* data, size_t size, TuioPacket* out, BadPacket* why) {
  out->source.reset();
  for (TuioProfileUpdate& update : out->profiles) update = TuioProfileUpdate();
  const bool bundle =
      size >= sizeof kBundleTag && std::memcmp(data, kBundleTag, sizeof kBundleTag) == 0;
  if (server_ == nullptr || size == 0) {  // never set up, or nothing to decode
    *why = BadPacket::kNotOsc;
    return false;
  }
  packet_ = out;
  refused_ = false;
  tDecoding = this;
  int used = lo_server_dispatch_data(server_, data, size);
  tDecoding = nullptr;
  packet_ = nullptr;
  if (used < 0) {
    *why = bundle ? BadPacket::kDamagedBundle : BadPacket::kNotOsc;
    return false;
  }
  if (refused_) {
    *why = why_;
    return false;
  }
  return true;
}

int TuioDecoder::OnMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message,
                           void* self) {
  auto* decoder = static_cast<TuioDecoder*>(self);
  if (decoder->packet_ != nullptr && !decoder->refused_) decoder->Take(path, types, argv, argc);
  return 0;
}

void TuioDecoder::Refuse(BadPacket why) {
  if (refused_) return;
  refused_ = true;
  why_ = why;
}

void TuioDecoder::Take(const char* path, const char* types, lo_arg** argv, int argc) {
  int index = -1;
  for (int i = 0; i < kTuioProfileCount; ++i) {
    if (std::strcmp(path, LayoutOf(static_cast<TuioProfile>(i)).address) == 0) index = i;
  }
  if (index < 0 || !profiles_.Has(static_cast<TuioProfile>(index))) return;
  if (argc < 1 || types[0] != LO_STRING) return Refuse(BadPacket::kWrongTypes);
  const TuioProfileLayout& layout = LayoutOf(static_cast<TuioProfile>(index));
  TuioProfileUpdate& update = packet_->profiles[index];
  update.present = true;
  const char* command = StringAt(argv[0]);
  const char* args = types + 1;
  const int count = argc - 1;
  if (std::strcmp(command, "alive") == 0) {
    if (std::any_of(args, args + count, [](char t) { return t != LO_INT32; })) {
      return Refuse(BadPacket::kWrongTypes);
    }
    std::vector<int32_t> alive;
    alive.reserve(count);
    for (int i = 1; i < argc; ++i) alive.push_back(IntAt(argv[i]));
    update.alive = std::move(alive);
  } else if (std::strcmp(command, "set") == 0) {
    size_t wanted = std::strlen(layout.setTypes);
    if (static_cast<size_t>(count) < wanted) return Refuse(BadPacket::kShortSet);
    if (!TypesStartWith(args, count, layout.setTypes)) return Refuse(BadPacket::kWrongTypes);
    lo_arg** set = argv + 1;
    update.sets.push_back({IntAt(set[0]), FloatAt(set[layout.x]), FloatAt(set[layout.y]),
                           FloatAt(set[layout.dx]), FloatAt(set[layout.dy]),
                           FloatAt(set[layout.accel])});
  } else if (std::strcmp(command, "fseq") == 0) {
    if (count != 1 || args[0] != LO_INT32) return Refuse(BadPacket::kWrongTypes);
    update.fseq = IntAt(argv[1]);
  } else if (std::strcmp(command, "source") == 0) {
    if (count != 1 || args[0] != LO_STRING) return Refuse(BadPacket::kWrongTypes);
    if (!packet_->source) packet_->source = StringAt(argv[1]);
  }
}

}  // namespace zamu
