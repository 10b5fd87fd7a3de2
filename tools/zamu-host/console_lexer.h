// Cuts one console statement into tokens: names, numbers, "strings", #symbols, punctuation and
// a trailing "-- comment", each with the column where it starts.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_LEXER_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_LEXER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zamu {
namespace console {

enum class TokenKind {
  kName,     // letters, digits and '_', not starting with a digit
  kInteger,  // decimal digits that fit a signed 32-bit number (the sign is the parser's)
  kFloat,    // digits '.' digits, optionally with an exponent
  kString,   // text between double quotes, escapes resolved
  kSymbol,   // '#' followed by a name; text is the name
  kEquals,
  kDot,
  kComma,
  kColon,
  kMinus,
  kOpenParen,
  kCloseParen,
  kOpenBracket,
  kCloseBracket,
  kEnd,  // end of the statement (also where a comment starts)
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  int column = 1;    // 1-based byte column of the token's first character
  std::string text;  // names, strings and symbols; the spelling of numbers
  int64_t integer = 0;
  double number = 0;
};

struct LexError {
  int column = 0;  // 0: no error
  std::string message;
};

// Tokens of `statement`, always ending with one kEnd token. On a malformed token the result is
// empty and *error says where and why.
std::vector<Token> Tokenize(std::string_view statement, LexError* error);

// How a token kind reads in a message: "a name", "'='", "the end of the statement" ...
std::string Describe(TokenKind kind);

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_LEXER_H_
