// Builds without a line editor read the terminal as a plain stream.
#include "tools/zamu-host/line_source.h"

namespace zamu {
namespace console {

std::unique_ptr<LineSource> MakeTerminalLineSource(const char*, Completer) { return nullptr; }

TerminalKeys KeysOfTerminal() { return {"the terminal's own line editing", "Ctrl-D"}; }

}  // namespace console
}  // namespace zamu
