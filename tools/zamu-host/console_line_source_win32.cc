// On Windows the console's own line input serves the prompt: it edits the line (Left, Right,
// Home, End, Backspace, Delete) and keeps its history (Up, Down, F7 lists it), so the console
// reads the stream. Ctrl-Z then Enter ends the input.
#include "tools/zamu-host/line_source.h"

namespace zamu {
namespace console {

std::unique_ptr<LineSource> MakeTerminalLineSource(const char*, Completer) { return nullptr; }

TerminalKeys KeysOfTerminal() {
  return {"the Windows console's own line editing and Up/Down history", "Ctrl-Z then Enter"};
}

}  // namespace console
}  // namespace zamu
