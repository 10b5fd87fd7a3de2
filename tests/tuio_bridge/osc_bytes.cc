/*
 * Builds TUIO packets from the inside out: two helpers append padded strings and big-endian words,
 * OscMessage and OscBundle frame them, and the cursor and pointer functions hand finished messages
 * to OscBundle as elements. No state is kept between calls, and argument values are not checked.
 */
#include "tests/tuio_bridge/osc_bytes.h"

#include <cstring>

namespace zamu {
namespace {

void PutString(std::string* out, const std::string& text) {
  *out += text;
  // Counts from the text alone, so out must already be a multiple of 4 long: 7 characters get one
  // NUL, 8 get four.
  out->append(4 - text.size() % 4, '\0');  // at least one NUL, then up to a multiple of 4
}

void PutUint32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift));
}

}  // namespace

std::string OscMessage(const std::string& address, const std::vector<OscArg>& args) {
  // Tags and values grow side by side because the whole tag string precedes the first value;
  // without arguments it is still ",".
  std::string tags = ",";
  std::string body;
  for (const OscArg& arg : args) {
    if (const int32_t* i = std::get_if<int32_t>(&arg)) {
      tags += 'i';
      PutUint32(&body, static_cast<uint32_t>(*i));
    } else if (const float* f = std::get_if<float>(&arg)) {
      tags += 'f';
      uint32_t bits;
      // Copies the bit pattern, where a cast would convert the value: 0.5f must go out as
      // 0x3F000000, not as 0.
      std::memcpy(&bits, f, 4);
      PutUint32(&body, bits);
    } else if (const OscTime* t = std::get_if<OscTime>(&arg)) {
      tags += 't';
      PutUint32(&body, static_cast<uint32_t>(t->value >> 32));
      PutUint32(&body, static_cast<uint32_t>(t->value));
    } else {
      tags += 's';
      PutString(&body, std::get<std::string>(arg));
    }
  }
  std::string out;
  PutString(&out, address);
  PutString(&out, tags);
  return out + body;
}

std::string OscBundle(const std::vector<std::string>& elements, uint64_t timeTag) {
  std::string out;
  PutString(&out, "#bundle");
  PutUint32(&out, static_cast<uint32_t>(timeTag >> 32));
  PutUint32(&out, static_cast<uint32_t>(timeTag));
  for (const std::string& element : elements) {
    // The size leaves out its own 4 bytes.
    PutUint32(&out, static_cast<uint32_t>(element.size()));
    out += element;
  }
  return out;
}

std::string CursorBundle(int32_t fseq, const std::vector<Cursor>& cursors,
                         const std::string& source) {
  const std::string address = "/tuio/2Dcur";
  std::vector<std::string> elements;
  if (!source.empty()) elements.push_back(OscMessage(address, {std::string("source"), source}));
  // Every slot starts as "alive"; all but the first are then overwritten with ids, so no cursors
  // leaves the bare word.
  std::vector<OscArg> alive(1 + cursors.size(), std::string("alive"));
  for (size_t i = 0; i < cursors.size(); ++i) alive[i + 1] = cursors[i].id;
  elements.push_back(OscMessage(address, alive));
  for (const Cursor& c : cursors) {
    elements.push_back(
        OscMessage(address, {std::string("set"), c.id, c.x, c.y, c.dx, c.dy, c.accel}));
  }
  elements.push_back(OscMessage(address, {std::string("fseq"), fseq}));
  return OscBundle(elements);
}

std::string FrameMessage(int32_t frameId, const std::string& source) {
  // The dimension packs width above height: 640 * 65536 + 480 = 41943520.
  return OscMessage("/tuio2/frm", {frameId, OscTime{1}, (640 << 16) | 480, source});
}

// Literal types pick the tags: 0 goes out as 'i', 0.f as 'f', giving three ints and eleven floats.
std::string PointerMessage(const Cursor& c) {
  // s_id tu_id c_id x y angle shear radius press X Y P m p
  return OscMessage("/tuio2/ptr",
                    {c.id, 0, 0, c.x, c.y, 0.f, 0.f, 0.01f, 1.f, c.dx, c.dy, 0.f, c.accel, 0.f});
}

std::string AliveMessage(const std::vector<int32_t>& ids) {
  std::vector<OscArg> args(ids.begin(), ids.end());
  return OscMessage("/tuio2/alv", args);
}

std::string PointerBundle(int32_t frameId, const std::vector<Cursor>& cursors,
                          const std::string& source) {
  std::vector<std::string> elements = {FrameMessage(frameId, source)};
  std::vector<int32_t> ids;
  for (const Cursor& c : cursors) {
    elements.push_back(PointerMessage(c));
    ids.push_back(c.id);
  }
  elements.push_back(AliveMessage(ids));
  return OscBundle(elements);
}

}  // namespace zamu
