/*
 * Holds the console's fixed word tables and answers three needs from them: the help text, Tab
 * completion and the reason a property access was refused. For completion, the words that match
 * what was typed are gathered first, and the text they share is then worked out from that list, so
 * an editor can extend the input as far as it is unambiguous. Matching ignores case throughout,
 * but results carry the spelling of the table or variable. The help text is written out separately
 * from the tables, so a new name has to be added in both places.
 */
#include "tools/zamu-host/console_vocabulary.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/zamu-host/line_source.h"

namespace zamu {
namespace console {
namespace {

// Each completes to what parses: new and the methods with their parentheses ("()" when they
// take nothing, "(" where the arguments go).
const char* const kStatementWords[] = {"put", "idle", "run", "new()", "void", "help", "quit"};
const char* const kBuiltInNames[] = {"printer", "tracker"};
const char* const kMemberNames[] = {
    // properties
    "IID", "IID_ptr", "interface", "Pointer", "Ppointer", "DirectorCode", "CIDcount",
    "ConnectionList", "ScriptObject", "OnData",
    // methods
    "Interface()", "GetDirectorCode()", "SetDirectorCode(", "GetAt(", "SetAt(", "onData(",
    "SetScriptObject(", "GetConnectionList()", "reactor_run()", "Open("};

bool StartsWithIgnoringCase(const std::string& word, const std::string& prefix) {
  // Keeps word[i] in range below. An empty prefix passes and matches every word.
  if (prefix.size() > word.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter because tolower is undefined for negative values other than EOF, which a
    // plain char can hold for non-ASCII bytes.
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The properties a script can only read, and those it can only write (DirectorCode is both).
const char* const kReadOnlyProperties[] = {"IID",      "IID_ptr",  "interface",     "Pointer",
                                           "Ppointer", "CIDcount", "ConnectionList"};
const char* const kWriteOnlyProperties[] = {"ScriptObject", "OnData"};

// Equal lengths plus a matching prefix make a whole-name comparison, so "IID" does not match
// "IID_ptr".
bool SameName(const std::string& a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && StartsWithIgnoringCase(a, b);
}

}  // namespace

std::string PropertyAccessNote(const std::string& name, bool reading) {
  if (reading) {
    for (const char* property : kWriteOnlyProperties) {
      if (SameName(name, property)) {
        // The message uses the table's spelling: reading "ondata" yields a note about "OnData".
        return std::string(property) + " is write-only: a script sets it but cannot read it back";
      }
    }
  } else {
    for (const char* property : kReadOnlyProperties) {
      if (SameName(name, property)) {
        return std::string(property) + " is read-only: a script reads it but cannot set it";
      }
    }
  }
  // DirectorCode is in neither table, so it ends here for reads and writes alike, as does an
  // unknown name.
  return "";
}

const char* ConsoleHelpText() {
  // Built on the first call and kept until the program exits, which keeps the returned pointer
  // valid after the function returns.
  static const std::string text = [] {
    const TerminalKeys keys = KeysOfTerminal();
    return std::string(R"(Statements (names and keywords ignore case):
  v = new()                 make a VEV object; v = void drops the variable's reference
  put EXPR                  print the value as the message window shows it
  v.NAME                    read a property       v.NAME = EXPR   write one
  v.NAME(ARGS)              call a method
  idle [N]                  send N idle notifications (each delivers at most one event)
  run SECONDS               send idle notifications, about 1000 a second
  help, quit                this text; leave the console
  -- text                   a comment
Values: 42  -1.5  "text"  #symbol  void  [1, "a"]  [#key: value]  [:]
Names: printer (a script object whose handlers print their arguments), tracker (the address
of a synthetic tracker started in this process when first used)

Properties of a VEV object (- read only, + read and write, # write only):
  - interface  - IID  - IID_ptr  - Pointer  - Ppointer  - CIDcount  - ConnectionList
  + DirectorCode  # ScriptObject  # OnData
Methods:
  Open("HOST:PORT")         connect; 0 when connected, -1 otherwise
  reactor_run()             start the network thread: frames arrive from then on
  GetConnectionList()       the open connections: [[#CID: 1, #IP: "127.0.0.1:7000"], ...]
  Interface()               the interface description
  GetDirectorCode(), SetDirectorCode("UTF-8"), GetAt("NAME"), SetAt("NAME", 0, VALUE),
  SetScriptObject(OBJ), onData(#handler)
)") +
           "Keys on a terminal: " + keys.editing + ",\nCtrl-C stops a running run or idle, " +
           keys.end + " leaves.\n";
  }();
  return text.c_str();
}

std::vector<std::string> Completions(const std::string& prefix, bool member,
                                     const std::vector<std::string>& variables) {
  std::vector<std::string> words;
  auto consider = [&](const std::string& word) {
    if (StartsWithIgnoringCase(word, prefix)) words.push_back(word);
  };
  if (member) {
    for (const char* word : kMemberNames) consider(word);
  } else {
    for (const char* word : kStatementWords) consider(word);
    for (const char* word : kBuiltInNames) consider(word);
    for (const std::string& word : variables) consider(word);
  }
  // Sorting must come first, since unique only drops neighbours. Both compare exact bytes, so
  // capitals precede small letters and spellings that differ in case both stay.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

std::string CommonPrefix(const std::vector<std::string>& candidates) {
  if (candidates.empty()) return "";
  std::string common = candidates.front();
  // Each word can only shorten the common text. For "GetAt(", "GetConnectionList()" and
  // "GetDirectorCode()" it starts as "GetAt(", survives the first round against itself, then
  // shrinks to "Get".
  for (const std::string& word : candidates) {
    size_t same = 0;
    while (same < common.size() && same < word.size() &&
           std::tolower(static_cast<unsigned char>(common[same])) ==
               std::tolower(static_cast<unsigned char>(word[same]))) {
      ++same;
    }
    common.resize(same);
  }
  return common;
}

}  // namespace console
}  // namespace zamu
