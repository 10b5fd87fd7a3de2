#include "tools/tuio_bridge/tuio_decoder.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <cstring>

namespace zamu {
namespace {

constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
// Bundles nested deeper than this are refused: no tracker nests them, and a packet of nothing
// but bundle headers would otherwise take thousands of frames of the stack.
constexpr int kMaxBundleDepth = 8;

bool AllOf(const char* types, uint32_t count, char type) {
  for (uint32_t i = 0; i < count; ++i) {
    if (types[i] != type) return false;
  }
  return true;
}

// oscpack has checked that every argument lies inside the message; the arguments that are
// read here are 4-byte words (int32 or float32, big-endian), read where they lie.
uint32_t WordAt(const char* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return __builtin_bswap32(v);
}

int32_t IntAt(const char* at) { return static_cast<int32_t>(WordAt(at)); }

float FloatAt(const char* at) {
  const uint32_t bits = WordAt(at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// A message's type tags after the ',': "" for none.
const char* TypesOf(const osc::ReceivedMessage& message) {
  return message.TypeTags() != nullptr ? message.TypeTags() : "";
}

// Where a message's arguments begin: after its type tag string, NUL-ended and padded (nowhere
// for a message without arguments).
const char* ArgumentsOf(const osc::ReceivedMessage& message) {
  if (message.TypeTags() == nullptr) return nullptr;
  const char* tags = message.TypeTags() - 1;  // the ','
  return tags + ((message.ArgumentCount() + 1) / 4 + 1) * 4;
}

// The bytes of an OSC string argument, with its padding.
size_t PaddedLength(const char* text) { return (std::strlen(text) / 4 + 1) * 4; }

// `count` int32 arguments from `at` on into *ids.
void TakeIds(const char* at, uint32_t count, std::vector<int32_t>* ids) {
  ids->resize(count);
  for (uint32_t i = 0; i < count; ++i) (*ids)[i] = IntAt(at + 4 * i);
}

// The end of the padded OSC string that starts at `at`, or null unless it ends before `end`
// with its padding all zero. oscpack (Debian's 1.1.0) finds a string's end by looking at every
// fourth byte only, so a string whose padding holds other bytes, or one that stops right at the
// end, would be read past the message; OSC requires zero padding (liblo refuses the rest too).
const char* PaddedStringEnd(const char* at, const char* end) {
  if (at >= end) return nullptr;
  const char* nul = static_cast<const char*>(std::memchr(at, '\0', static_cast<size_t>(end - at)));
  if (nul == nullptr) return nullptr;
  const char* padded = at + (static_cast<size_t>(nul - at) / 4 + 1) * 4;
  if (padded > end) return nullptr;
  for (const char* p = nul; p < padded; ++p) {
    if (*p != '\0') return nullptr;
  }
  return padded;
}

// Debian's oscpack (1.1.0) trusts sizes a sender writes: a bundle element's (one of -4 makes it
// walk the bundle for ever), a blob's (a negative one, or one near 2 GiB, makes it read far
// outside the packet) and the ends of strings (see above). So every message of the packet is
// walked here first, as oscpack will walk it, and must lie wholly inside its element: address,
// type tags and every argument. A message that fails is refused before oscpack sees it.
bool MessageSound(const char* data, size_t size) {
  if (size == 0 || size % 4 != 0) return false;
  const char* end = data + size;
  const char* tags = PaddedStringEnd(data, end);
  if (tags == nullptr) return false;
  if (tags == end) return true;  // an address alone
  if (*tags != ',') return false;
  const char* at = PaddedStringEnd(tags, end);
  if (at == nullptr) return false;
  for (const char* tag = tags + 1; *tag != '\0'; ++tag) {
    size_t need = 0;
    switch (*tag) {
      case 'i':
      case 'f':
      case 'c':
      case 'r':
      case 'm':
        need = 4;
        break;
      case 'h':
      case 't':
      case 'd':
        need = 8;
        break;
      case 's':
      case 'S':
        at = PaddedStringEnd(at, end);
        if (at == nullptr) return false;
        continue;
      case 'b': {
        if (end - at < 4) return false;
        const int32_t length = IntAt(at);
        if (length < 0 || static_cast<size_t>(length) > static_cast<size_t>(end - at) - 4) {
          return false;
        }
        need = 4 + (static_cast<size_t>(length) + 3) / 4 * 4;
        break;
      }
      case 'T':
      case 'F':
      case 'N':
      case 'I':
      case '[':
      case ']':
        break;
      default:
        return false;  // a tag oscpack does not know: it would refuse the message too
    }
    if (static_cast<size_t>(end - at) < need) return false;
    at += need;
  }
  return true;
}

bool SizesSound(const char* data, size_t size, int depth) {
  if (size < sizeof kBundleTag || std::memcmp(data, kBundleTag, sizeof kBundleTag) != 0) {
    return MessageSound(data, size);
  }
  if (depth > kMaxBundleDepth) return false;
  for (size_t at = 16; at < size;) {
    if (size - at < 4) return false;
    const int32_t length = IntAt(data + at);
    at += 4;
    if (length < 0 || length % 4 != 0 || static_cast<size_t>(length) > size - at) return false;
    if (!SizesSound(data + at, static_cast<size_t>(length), depth + 1)) return false;
    at += static_cast<size_t>(length);
  }
  return true;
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

bool TuioDecoder::Decode(const char* data, size_t size, TuioPacket* out, BadPacket* why) const {
  out->Clear();
  const bool bundle =
      size >= sizeof kBundleTag && std::memcmp(data, kBundleTag, sizeof kBundleTag) == 0;
  if (!SizesSound(data, size, 1)) {
    *why = bundle ? BadPacket::kDamagedBundle : BadPacket::kNotOsc;
    return false;
  }
  try {
    osc::ReceivedPacket packet(data, size);  // throws on a size of 0 or not a multiple of 4
    if (bundle) return TakeBundle(osc::ReceivedBundle(packet), 1, out, why);
    *why = BadPacket::kNotOsc;
    return TakeMessage(osc::ReceivedMessage(packet), size, out, why);
  } catch (const osc::Exception&) {
    *why = bundle ? BadPacket::kDamagedBundle : BadPacket::kNotOsc;
    return false;
  }
}

bool TuioDecoder::TakeBundle(const osc::ReceivedBundle& bundle, int depth, TuioPacket* out,
                             BadPacket* why) const {
  *why = BadPacket::kDamagedBundle;
  if (depth > kMaxBundleDepth) return false;
  for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it) {
    const bool taken = it->IsBundle()
                           ? TakeBundle(osc::ReceivedBundle(*it), depth + 1, out, why)
                           : TakeMessage(osc::ReceivedMessage(*it), it->Size(), out, why);
    if (!taken) return false;
    *why = BadPacket::kDamagedBundle;
  }
  return true;
}

// On entry *why is what a message that is not OSC makes of the packet.
bool TuioDecoder::TakeMessage(const osc::ReceivedMessage& message, size_t size, TuioPacket* out,
                              BadPacket* why) const {
  const char* address = message.AddressPattern();
  const size_t length = std::strlen(address);
  // oscpack takes a message of nothing but its address as one without arguments; OSC wants
  // the type tag string, and so do TUIO's senders and clients.
  if (message.TypeTags() == nullptr && (length / 4 + 1) * 4 == size) return false;
  if (length < 10 || std::memcmp(address, "/tuio", 5) != 0) return true;
  if (address[5] == '/') {
    for (int i = 0; i < kTuioProfileCount; ++i) {
      auto profile = static_cast<TuioProfile>(i);
      if (std::strcmp(address, LayoutOf(profile).address) == 0) {
        return TakeTuio1(profile, message, out, why);
      }
    }
    return true;
  }
  if (address[5] == '2' && address[6] == '/' && length == 10) {
    return TakeTuio2(address + 7, message, out, why);
  }
  return true;
}

bool TuioDecoder::TakeTuio1(TuioProfile profile, const osc::ReceivedMessage& message,
                            TuioPacket* out, BadPacket* why) const {
  if (!profiles_.Has(profile)) {
    out->unserved |= TuioKindBit(profile, false);
    return true;
  }
  const char* types = TypesOf(message);
  *why = BadPacket::kWrongTypes;
  if (types[0] != 's') return false;
  const TuioProfileLayout& layout = LayoutOf(profile);
  TuioProfileUpdate& update = out->profiles[static_cast<int>(profile)];
  update.present = true;
  const char* command = ArgumentsOf(message);
  const char* at = command + PaddedLength(command);  // the arguments after the command
  const char* args = types + 1;
  const uint32_t count = message.ArgumentCount() - 1;
  if (std::memcmp(command, "set", 4) == 0) {
    const uint32_t wanted = static_cast<uint32_t>(std::strlen(layout.setTypes));
    if (count < wanted) {
      *why = BadPacket::kShortSet;
      return false;
    }
    if (std::memcmp(args, layout.setTypes, wanted) != 0) return false;
    update.sets.push_back({IntAt(at), FloatAt(at + 4 * layout.x), FloatAt(at + 4 * layout.y),
                           FloatAt(at + 4 * layout.dx), FloatAt(at + 4 * layout.dy),
                           FloatAt(at + 4 * layout.accel)});
  } else if (std::strcmp(command, "alive") == 0) {
    if (!AllOf(args, count, 'i')) return false;
    update.hasAlive = true;
    TakeIds(at, count, &update.alive);
  } else if (std::strcmp(command, "fseq") == 0) {
    if (count != 1 || args[0] != 'i') return false;
    update.hasFseq = true;
    update.fseq = IntAt(at);
  } else if (std::strcmp(command, "source") == 0) {
    if (count != 1 || args[0] != 's') return false;
    if (!out->hasSource) {
      out->hasSource = true;
      out->source = at;
    }
  }
  return true;
}

bool TuioDecoder::TakeTuio2(const char* name, const osc::ReceivedMessage& message, TuioPacket* out,
                            BadPacket* why) const {
  const char* types = TypesOf(message);
  const uint32_t count = message.ArgumentCount();
  const char* at = ArgumentsOf(message);
  Tuio2Update& frame = out->tuio2;
  *why = BadPacket::kWrongTypes;
  if (std::strcmp(name, "frm") == 0) {
    // f_id, time tag, dim, source
    if (count < 4 || std::memcmp(types, "itis", 4) != 0) return false;
    frame.present = frame.hasFrame = true;
    frame.frameId = IntAt(at);
    if (!out->hasSource) {
      out->hasSource = true;
      out->source = at + 4 + 8 + 4;
    }
    return true;
  }
  if (std::strcmp(name, "alv") == 0) {
    if (!AllOf(types, count, 'i')) return false;
    frame.present = frame.hasAlive = true;
    TakeIds(at, count, &frame.alive);
    return true;
  }
  for (int i = 0; i < kTuioProfileCount; ++i) {
    auto profile = static_cast<TuioProfile>(i);
    const TuioProfileLayout& layout = LayoutOf(profile);
    if (std::strcmp(name, layout.address2 + 7) != 0) continue;
    if (!profiles_.Has(profile)) {
      out->unserved |= TuioKindBit(profile, true);
      return true;
    }
    const uint32_t wanted = static_cast<uint32_t>(std::strlen(layout.types2));
    const bool velocity = count > wanted;
    if (count < wanted || (velocity && count < wanted + kTuio2VelocityCount)) {
      *why = BadPacket::kShortSet;
      return false;
    }
    if (std::memcmp(types, layout.types2, wanted) != 0 ||
        (velocity && !AllOf(types + wanted, kTuio2VelocityCount, 'f'))) {
      return false;
    }
    TuioEntity e{IntAt(at), FloatAt(at + 4 * layout.x2), FloatAt(at + 4 * layout.y2)};
    if (velocity) {
      const char* v = at + 4 * wanted;
      e.dx = FloatAt(v + 4 * kTuio2Dx);
      e.dy = FloatAt(v + 4 * kTuio2Dy);
      e.accel = FloatAt(v + 4 * kTuio2Accel);
    }
    frame.present = true;
    frame.sets[i].push_back(e);
    return true;
  }
  return true;  // sym, chg, ocg, icg, ctl, dat, the 3D components and any other
}

}  // namespace zamu
