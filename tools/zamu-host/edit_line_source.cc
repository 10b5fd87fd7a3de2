// The terminal line source on libedit: Emacs-style editing, Up and Down through this session's
// history, Tab completing names. Ctrl-C at the prompt drops the line, Ctrl-D on an empty line
// ends the input.
#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "tools/zamu-host/console_vocabulary.h"
#include "tools/zamu-host/interrupt_flag.h"
#include "tools/zamu-host/line_source.h"

namespace zamu {
namespace console {
namespace {

constexpr int kHistoryLines = 1000;

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class EditLineSource : public LineSource {
 public:
  EditLineSource(const char* program, Completer complete) : complete_(std::move(complete)) {
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistoryLines);
    history(history_, &event, H_SETUNIQUE, 1);
    editor_ = el_init(program, stdin, stdout, stderr);
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_GETCFN, &EditLineSource::ReadKey);
    el_set(editor_, EL_PROMPT, &EditLineSource::Prompt);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_HIST, history, history_);
    // The wide call keeps the names as given; the narrow one copies them and never frees them.
    el_wset(editor_, EL_ADDFN, L"zamu-complete", L"complete a name", &EditLineSource::Complete);
    el_set(editor_, EL_BIND, "^I", "zamu-complete", nullptr);
    el_source(editor_, nullptr);  // the user's ~/.editrc, as other libedit programs do
  }

  ~EditLineSource() override {
    el_end(editor_);
    history_end(history_);
  }

  LineStatus Next(std::string* line) override {
    int count = 0;
    ClearInterrupt();
    const char* text = el_gets(editor_, &count);
    if (text == nullptr || count <= 0) {
      if (InterruptRequested()) {
        ClearInterrupt();
        el_reset(editor_);
        std::fputs("^C\n", stdout);
        std::fflush(stdout);
        return LineStatus::kInterrupted;
      }
      std::fputc('\n', stdout);  // the prompt's line ends with the input
      return LineStatus::kEnd;
    }
    // A Ctrl-C that came after the line was entered stays set: it stops that line's statement.
    line->assign(text, static_cast<size_t>(count));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    if (line->find_first_not_of(" \t") != std::string::npos) {
      HistEvent event;
      history(history_, &event, H_ENTER, line->c_str());
    }
    return LineStatus::kLine;
  }

 private:
  static const char* Prompt(EditLine*) { return "> "; }

  // libedit's own reader retries a read that a signal interrupted, so Ctrl-C would wait for the
  // next key. This one gives up when the interrupt flag is set: el_gets then answers null.
  // Multibyte keys are decoded as the locale says.
  static int ReadKey(EditLine*, wchar_t* key) {
    std::mbstate_t state = {};
    while (true) {
      char byte;
      ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n < 0 && errno == EINTR) {
        if (InterruptRequested()) return -1;
        continue;
      }
      if (n <= 0) return n == 0 ? 0 : -1;
      size_t used = std::mbrtowc(key, &byte, 1, &state);
      if (used == static_cast<size_t>(-2)) continue;  // more bytes of this key to come
      if (used == static_cast<size_t>(-1)) {
        *key = static_cast<unsigned char>(byte);  // not the locale's: take the byte as it is
        return 1;
      }
      if (used == 0) *key = L'\0';
      return 1;
    }
  }

  static unsigned char Complete(EditLine* editor, int) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<EditLineSource*>(data)->CompleteWord(editor);
  }

  unsigned char CompleteWord(EditLine* editor) {
    const LineInfo* info = el_line(editor);
    const char* start = info->cursor;
    while (start > info->buffer && IsWordByte(start[-1])) --start;
    const std::string prefix(start, static_cast<size_t>(info->cursor - start));
    const bool member = start > info->buffer && start[-1] == '.';
    const std::vector<std::string> words = complete_(prefix, member);
    if (words.empty()) return CC_REFRESH_BEEP;
    const std::string common = CommonPrefix(words);
    if (common.size() > prefix.size()) {
      // Replace the typed prefix so that the case of the completed name is the name's own.
      el_deletestr(editor, static_cast<int>(prefix.size()));
      std::string insert = words.size() == 1 ? words.front() : common;
      // A whole keyword or name is followed by the space that comes next; "new()" and a
      // method's parentheses are not.
      if (words.size() == 1 && !member && IsWordByte(insert.back())) insert += ' ';
      el_insertstr(editor, insert.c_str());
      return CC_REFRESH;
    }
    if (words.size() == 1) return CC_NORM;
    std::fputc('\n', stdout);
    for (const std::string& word : words) std::printf("%s  ", word.c_str());
    std::fputc('\n', stdout);
    return CC_REDISPLAY;
  }

  Completer complete_;
  History* history_ = nullptr;
  EditLine* editor_ = nullptr;
};

}  // namespace

std::unique_ptr<LineSource> MakeTerminalLineSource(const char* program, Completer complete) {
  return std::make_unique<EditLineSource>(program, std::move(complete));
}

TerminalKeys KeysOfTerminal() { return {"Up/Down history, Tab completes names", "Ctrl-D"}; }

}  // namespace console
}  // namespace zamu
