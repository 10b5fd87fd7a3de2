/*
 * Turns random bytes into a hex token, compares a presented token with the expected one, picks a
 * value out of a request target, and draws text as terminal block characters. The functions share
 * no mutable state, so the caller carries the token from one to the next.
 */
#include "tools/touch_tracker/access_token.h"

#include <qrencode.h>

#include <memory>

#include "tools/touch_tracker/touch_system.h"

namespace zamu {
namespace touch {
namespace {

constexpr size_t kTokenBytes = 16;
constexpr int kQuietZone = 2;

}  // namespace

bool MakeAccessToken(std::string* token, std::string* error) {
  unsigned char bytes[kTokenBytes];
  std::string why;
  if (!SystemRandomBytes(bytes, sizeof bytes, &why)) {
    *error = "no random bytes for the access token: " + why;
    return false;
  }
  static const char kHex[] = "0123456789abcdef";
  // Cleared only once the bytes are in hand, so a failure leaves the caller's string as it was.
  token->clear();
  for (unsigned char b : bytes) {
    token->push_back(kHex[b >> 4]);
    token->push_back(kHex[b & 0xF]);
  }
  return true;
}

bool TokenMatches(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    // Differences pile up with no early exit; stopping at the first would let the timing show how
    // many leading characters match.
    differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return differ == 0;
}

std::string_view QueryValue(std::string_view target, std::string_view name) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    // The first pair with the name wins, and a bare name without "=" is passed over. The value is
    // not percent-decoded and points into `target`, which must outlive it.
    if (pair.substr(0, eq) == name && eq != std::string_view::npos) return pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return {};
}

std::string TerminalQrCode(const std::string& text, bool colour) {
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
  if (code == nullptr) return {};
  const int width = code->width;
  const int side = width + 2 * kQuietZone;
  auto dark = [&](int row, int col) {
    row -= kQuietZone;
    col -= kQuietZone;
    if (row < 0 || col < 0 || row >= width || col >= width) return false;
    return (code->data[row * width + col] & 1) != 0;
  };
  std::string out;
  // QR widths are odd, so the last line has no lower row: width 21 gives side 25 and 13 lines.
  // That missing half counts as light.
  for (int row = 0; row < side; row += 2) {
    if (colour) out += "\033[30;47m";
    for (int col = 0; col < side; ++col) {
      bool top = dark(row, col), bottom = row + 1 < side && dark(row + 1, col);
      // With colours the glyph's ink is dark; without, the ink is the light modules.
      if (!colour) {
        top = !top;
        bottom = !bottom;
      }
      out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    if (colour) out += "\033[0m";
    out += '\n';
  }
  return out;
}

}  // namespace touch
}  // namespace zamu
