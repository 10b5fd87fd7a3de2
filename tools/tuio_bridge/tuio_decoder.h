// Turns the bytes of one OSC packet into a TuioPacket, with liblo doing the OSC decoding.
// A packet is taken whole or not at all: a damaged element anywhere rejects all of it.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_DECODER_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_DECODER_H_

#include <lo/lo.h>

#include <cstddef>
#include <string>

#include "tools/tuio_bridge/tuio_packet.h"
#include "tools/tuio_bridge/tuio_profile.h"

namespace zamu {

// Why a packet was refused. Each has a short text for reports (BadPacketText).
enum class BadPacket {
  kNotOsc,          // neither an OSC message nor an OSC bundle
  kDamagedBundle,   // a bundle whose sizes do not add up, or with an element that is not OSC
  kWrongTypes,      // a TUIO message whose arguments have the wrong type tags
  kShortSet,        // a `set` message with too few arguments
  kTooManySources,  // a further source name on a listen port that has as many as it may
  kNoFramePort,     // a further source name whose frame port could not be opened
};
inline constexpr int kBadPacketKinds = 6;
const char* BadPacketText(BadPacket kind);

class TuioDecoder {
 public:
  explicit TuioDecoder(TuioProfileSet profiles);
  ~TuioDecoder();

  TuioDecoder(const TuioDecoder&) = delete;
  TuioDecoder& operator=(const TuioDecoder&) = delete;

  // False when liblo could not be set up; *error says why.
  bool Init(std::string* error);

  // Decodes data[0, size). The bytes may be changed by the OSC library. Messages
  // to addresses of other profiles, and TUIO commands other than source, alive, set and fseq,
  // are ignored.
  bool Decode(char* data, size_t size, TuioPacket* out, BadPacket* why);

 private:
  static int OnMessage(const char* path, const char* types, lo_arg** argv, int argc,
                       lo_message message, void* self);
  static void OnLoError(int number, const char* message, const char* where);
  void Take(const char* path, const char* types, lo_arg** argv, int argc);
  void Refuse(BadPacket why);
  bool MakeServer(std::string* error);

  const TuioProfileSet profiles_;
  lo_server server_ = nullptr;  // made by Init, kept until the decoder goes
  // The packet being decoded, and whether something in it was refused.
  TuioPacket* packet_ = nullptr;
  bool refused_ = false;
  BadPacket why_ = BadPacket::kNotOsc;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_DECODER_H_
