/*
 * Scans a statement once from left to right, with pos_ as the only moving state. Run() skips
 * blanks, notes the column and lets Next() choose a token by its first character; names, numbers
 * and strings then consume as much as belongs to them. A failure fills the LexError and makes
 * Run() return an empty vector, which can't be mistaken for success because even a blank statement
 * yields its end token.
 */
#include "tools/zamu-host/console_lexer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zamu {
namespace console {
namespace {

// The largest magnitude a literal may have: the sign comes later, and -2147483648 must fit.
constexpr int64_t kLargestMagnitude = 2147483648LL;

// Plain ASCII ranges, independent of the locale. Bytes of a multi-byte character are therefore no
// part of a name.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

class Lexer {
 public:
  Lexer(std::string_view text, LexError* error) : text_(text), error_(error) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (true) {
      SkipSpace();
      // Tested before each token, so "--" starts a comment wherever a token could begin: 5--3
      // yields the integer 5 and then the end, at column 2. Inside a string the dashes are
      // ordinary text, since String() reads past them.
      if (AtEnd() || StartsComment()) break;
      Token token;
      token.column = static_cast<int>(pos_) + 1;
      if (!Next(&token)) return {};
      tokens.push_back(std::move(token));
    }
    Token end;
    end.column = static_cast<int>(pos_) + 1;
    tokens.push_back(end);
    return tokens;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Past the end this yields a zero byte, which belongs to no character class, so the scanning
  // loops stop there without a bounds check of their own.
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool StartsComment() const { return Peek() == '-' && Peek(1) == '-'; }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')) ++pos_;
  }

  bool Fail(int column, std::string message) {
    error_->column = column;
    error_->message = std::move(message);
    return false;
  }

  bool Next(Token* token) {
    char c = Peek();
    if (IsNameStart(c)) {
      token->kind = TokenKind::kName;
      token->text = TakeName();
      return true;
    }
    if (IsDigit(c)) return Number(token);
    if (c == '"') return String(token);
    if (c == '#') {
      ++pos_;
      if (!IsNameStart(Peek())) return Fail(token->column, "'#' must be followed by a name");
      token->kind = TokenKind::kSymbol;
      token->text = TakeName();
      return true;
    }
    // What remains is a single character, consumed before it is known to be valid; the errors
    // below use token->column and so still point at it.
    ++pos_;
    switch (c) {
      case '=':
        token->kind = TokenKind::kEquals;
        return true;
      case '.':
        token->kind = TokenKind::kDot;
        return true;
      case ',':
        token->kind = TokenKind::kComma;
        return true;
      case ':':
        token->kind = TokenKind::kColon;
        return true;
      case '-':
        token->kind = TokenKind::kMinus;
        return true;
      case '(':
        token->kind = TokenKind::kOpenParen;
        return true;
      case ')':
        token->kind = TokenKind::kCloseParen;
        return true;
      case '[':
        token->kind = TokenKind::kOpenBracket;
        return true;
      case ']':
        token->kind = TokenKind::kCloseBracket;
        return true;
      default:
        break;
    }
    // Where char is signed, a byte such as 0xC3 would be negative and print with extra digits; the
    // cast keeps it at two, which fit in the buffer.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", byte);
      return Fail(token->column, std::string("unexpected byte ") + code);
    }
    return Fail(token->column, std::string("unexpected character '") + c + "'");
  }

  std::string TakeName() {
    size_t start = pos_;
    while (IsNameChar(Peek())) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // Finds the extent of the number by hand and converts it afterwards. A dot belongs to it only
  // when a digit follows: 1.5 is one float, while 1.x is an integer, a dot and a name. An exponent
  // alone also makes a float, as in 2e5.
  bool Number(Token* token) {
    size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    bool isFloat = false;
    if (Peek() == '.' && IsDigit(Peek(1))) {
      isFloat = true;
      ++pos_;
      while (IsDigit(Peek())) ++pos_;
    }
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      isFloat = true;
      // Skips the 'e' and the character after it, a sign or the first digit, both checked above.
      // For 2e+10 the loop then takes "10"; for 2e5 nothing is left.
      pos_ += 2;
      while (IsDigit(Peek())) ++pos_;
    }
    // Catches 12ab, and also 1e without digits, where the 'e' was not taken as an exponent. The
    // column is that of the offending letter.
    if (IsNameStart(Peek())) {
      return Fail(static_cast<int>(pos_) + 1, "a number must not run into a name");
    }
    std::string_view spelling = text_.substr(start, pos_ - start);
    token->text = std::string(spelling);
    const char* first = spelling.data();
    const char* last = first + spelling.size();
    if (isFloat) {
      token->kind = TokenKind::kFloat;
      auto [end, code] = std::from_chars(first, last, token->number);
      if (code != std::errc() || end != last || !std::isfinite(token->number)) {
        return Fail(token->column, "number " + token->text + " is out of range");
      }
      return true;
    }
    token->kind = TokenKind::kInteger;
    // Digits too many even for 64 bits come back as an error code. 2147483648 passes here and
    // 2147483649 doesn't; the parser later refuses the former unless a minus precedes it.
    auto [end, code] = std::from_chars(first, last, token->integer);
    if (code != std::errc() || end != last || token->integer > kLargestMagnitude) {
      return Fail(token->column, "integer " + token->text + " does not fit 32 bits");
    }
    return true;
  }

  // Unescapes while scanning. A missing closing quote is reported at the opening one, also when
  // the text ends right after a backslash.
  bool String(Token* token) {
    ++pos_;  // the opening quote
    token->kind = TokenKind::kString;
    while (true) {
      if (AtEnd()) return Fail(token->column, "string is not closed with '\"'");
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        token->text += c;
        continue;
      }
      if (AtEnd()) return Fail(token->column, "string is not closed with '\"'");
      char escaped = text_[pos_++];
      switch (escaped) {
        case '"':
          token->text += '"';
          break;
        case '\\':
          token->text += '\\';
          break;
        case 'n':
          token->text += '\n';
          break;
        case 'r':
          token->text += '\r';
          break;
        case 't':
          token->text += '\t';
          break;
        default:
          // pos_ is already past both characters, so the backslash has index pos_ - 2 and column
          // pos_ - 1. In "\q" it sits at index 1, pos_ is 3 and the column is 2.
          return Fail(static_cast<int>(pos_) - 1, std::string("unknown escape '\\") + escaped +
                                                      "' (known: \\\" \\\\ \\n \\r \\t)");
      }
    }
  }

  std::string_view text_;
  LexError* error_;
  size_t pos_ = 0;
};

}  // namespace

// Tokens hold copies of their text, so the statement needs to live only for the duration of this
// call.
std::vector<Token> Tokenize(std::string_view statement, LexError* error) {
  *error = LexError();
  return Lexer(statement, error).Run();
}

std::string Describe(TokenKind kind) {
  switch (kind) {
    case TokenKind::kName:
      return "a name";
    case TokenKind::kInteger:
      return "an integer";
    case TokenKind::kFloat:
      return "a float";
    case TokenKind::kString:
      return "a string";
    case TokenKind::kSymbol:
      return "a symbol";
    case TokenKind::kEquals:
      return "'='";
    case TokenKind::kDot:
      return "'.'";
    case TokenKind::kComma:
      return "','";
    case TokenKind::kColon:
      return "':'";
    case TokenKind::kMinus:
      return "'-'";
    case TokenKind::kOpenParen:
      return "'('";
    case TokenKind::kCloseParen:
      return "')'";
    case TokenKind::kOpenBracket:
      return "'['";
    case TokenKind::kCloseBracket:
      return "']'";
    case TokenKind::kEnd:
      return "the end of the statement";
  }
  return "a token";
}

}  // namespace console
}  // namespace zamu
