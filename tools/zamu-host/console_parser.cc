/*
 * Turns one statement into a Statement by recursive descent over the tokens from Tokenize().
 * Whole() picks the kind of statement, Expression() handles an operand and the dots after it, and
 * Primary() handles the operand itself, going back to Expression() for whatever stands in
 * brackets. Each step consumes its tokens through Take() and, on an error, records column and
 * message once and returns false or null, which the callers pass up unchanged. The text must be
 * used up for the parse to succeed.
 */
#include "tools/zamu-host/console_parser.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/zamu-host/console_lexer.h"

namespace zamu {
namespace console {
namespace {

// Only the token is folded, so the keyword has to be given in lower case.
bool IsKeyword(const Token& token, const char* keyword) {
  return token.kind == TokenKind::kName && Lowered(token.text) == keyword;
}

// Names that statements and literals own, so they can't name a variable.
bool IsReserved(const std::string& name) {
  std::string lowered = Lowered(name);
  return lowered == "put" || lowered == "idle" || lowered == "run" || lowered == "void" ||
         lowered == "new";
}

// Needs at least one token, with kEnd as the last: Peek() and Take() rely on that to stay inside
// the vector. The vector doesn't change after construction, so references to tokens stay valid
// while the parser moves on.
class Parser {
 public:
  Parser(std::vector<Token> tokens, ParseError* error)
      : tokens_(std::move(tokens)), error_(error) {}

  // Statement words are recognized first. Everything else is parsed as an expression, and only an
  // '=' found after it turns it into an assignment, so the left side needs no grammar of its own.
  bool Whole(console::Statement* out) {
    out->column = Peek().column;
    if (Peek().kind == TokenKind::kEnd) {
      out->kind = console::Statement::Kind::kEmpty;
      return true;
    }
    if (IsKeyword(Peek(), "put")) {
      Take();
      out->kind = console::Statement::Kind::kPut;
      // A null value has its error recorded already, and the short circuit keeps ExpectEnd() from
      // overwriting it with a second one.
      return (out->value = Expression(0)) != nullptr && ExpectEnd();
    }
    if (IsKeyword(Peek(), "idle")) return Idle(out);
    if (IsKeyword(Peek(), "run")) return Run(out);
    // Of the reserved words only void and new get this far, as put, idle and run have returned
    // above. Without this test, void = 1 would get the more general message about what can be
    // assigned.
    if (Peek().kind == TokenKind::kName && IsReserved(Peek().text) &&
        Peek(1).kind == TokenKind::kEquals) {
      return Fail(Peek().column, "'" + Peek().text + "' is a keyword and can't be assigned");
    }

    std::unique_ptr<Expr> value = Expression(0);
    if (value == nullptr) return false;
    if (Peek().kind != TokenKind::kEquals) {
      out->kind = console::Statement::Kind::kEvaluate;
      out->value = std::move(value);
      return ExpectEnd();
    }
    const Token& equals = Take();
    // The left side was parsed as if it were to be read and is now taken apart. v = 1 keeps just
    // the name; v.a.b = 1 keeps v.a as the target and b as the name, so at run time only v.a is
    // read. A call such as v.f() falls to the error.
    if (value->kind == Expr::Kind::kVariable) {
      out->kind = console::Statement::Kind::kAssign;
      out->name = value->text;
      out->nameColumn = value->column;
    } else if (value->kind == Expr::Kind::kProperty) {
      out->kind = console::Statement::Kind::kPropertyWrite;
      out->name = value->text;
      out->nameColumn = value->column;
      out->target = std::move(value->target);
    } else {
      return Fail(equals.column, "only a variable or a property (v.NAME) can be assigned");
    }
    return (out->value = Expression(0)) != nullptr && ExpectEnd();
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    size_t i = next_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& Take() {
    const Token& token = Peek();
    // Stops at the last token, so taking kEnd repeatedly keeps returning it.
    if (next_ < tokens_.size() - 1) ++next_;
    return token;
  }

  bool Fail(int column, std::string message) {
    error_->column = column;
    error_->message = std::move(message);
    return false;
  }
  // Returns a null pointer constant, which converts to the unique_ptr of any parsing method that
  // returns it.
  std::nullptr_t FailExpr(int column, std::string message) {
    Fail(column, std::move(message));
    return nullptr;
  }
  // Consumes the token only if it matches; on a mismatch the position stays put and the message
  // names what was found there.
  bool Expect(TokenKind kind, const char* where) {
    if (Peek().kind == kind) {
      Take();
      return true;
    }
    return Fail(Peek().column,
                "expected " + Describe(kind) + " " + where + ", found " + Found(Peek()));
  }
  bool ExpectEnd() {
    if (Peek().kind == TokenKind::kEnd) return true;
    return Fail(Peek().column, "unexpected " + Found(Peek()) + " after a complete statement");
  }
  // A string is named by its kind alone, which keeps long or multi-line contents out of the
  // message.
  static std::string Found(const Token& token) {
    switch (token.kind) {
      case TokenKind::kName:
        return "'" + token.text + "'";
      case TokenKind::kInteger:
      case TokenKind::kFloat:
        return token.text;
      case TokenKind::kSymbol:
        return "#" + token.text;
      case TokenKind::kString:
        return "a string";
      default:
        return Describe(token.kind);
    }
  }

  bool Idle(console::Statement* out) {
    Take();
    out->kind = console::Statement::Kind::kIdle;
    // A bare "idle" counts as one notification.
    out->count = 1;
    if (Peek().kind == TokenKind::kEnd) return true;
    if (Peek().kind != TokenKind::kInteger) {
      return Fail(Peek().column, "idle takes a count of notifications, found " + Found(Peek()));
    }
    const Token& count = Take();
    // No lower limit is needed: a minus is a token of its own and has failed the kind check above.
    // Zero is accepted.
    if (count.integer > kMaxIdleCount) {
      return Fail(count.column, "idle sends at most " + std::to_string(kMaxIdleCount) +
                                    " notifications at a time");
    }
    out->count = count.integer;
    return ExpectEnd();
  }

  bool Run(console::Statement* out) {
    Take();
    out->kind = console::Statement::Kind::kRun;
    // Kept across the Take() below, so that the range error can still point at the number. As with
    // idle, a minus sign is refused by its kind.
    const Token& seconds = Peek();
    if (seconds.kind == TokenKind::kInteger) {
      out->seconds = static_cast<double>(seconds.integer);
    } else if (seconds.kind == TokenKind::kFloat) {
      out->seconds = seconds.number;
    } else {
      return Fail(seconds.column, "run takes a number of seconds, found " + Found(seconds));
    }
    Take();
    if (out->seconds > kMaxRunSeconds) {
      return Fail(seconds.column,
                  "run lasts at most " + std::to_string(int(kMaxRunSeconds)) + " seconds");
    }
    return ExpectEnd();
  }

  // Builds member chains from the inside out. For v.a.f(1), Primary() yields v, the first pass
  // wraps it as the target of property a, and the second wraps that as the target of call f with
  // one argument. The depth grows with parentheses, lists and arguments, which recurse, but not
  // with dots, which the loop handles. A depth equal to kMaxNesting still passes.
  std::unique_ptr<Expr> Expression(int depth) {
    if (depth > kMaxNesting) return FailExpr(Peek().column, "expression nests too deeply");
    std::unique_ptr<Expr> value = Primary(depth);
    while (value != nullptr && Peek().kind == TokenKind::kDot) {
      Take();
      if (Peek().kind != TokenKind::kName) {
        return FailExpr(Peek().column,
                        "expected a property or method name after '.', found " + Found(Peek()));
      }
      // Any name is accepted after a dot, reserved words included, so v.run and v.new() are
      // ordinary members.
      const Token& name = Take();
      auto member = std::make_unique<Expr>();
      member->column = name.column;
      member->text = name.text;
      member->target = std::move(value);
      member->kind = Expr::Kind::kProperty;
      if (Peek().kind == TokenKind::kOpenParen) {
        Take();
        member->kind = Expr::Kind::kMethodCall;
        if (!Items(TokenKind::kCloseParen, depth, &member->items, "in the arguments")) {
          return nullptr;
        }
      }
      value = std::move(member);
    }
    return value;
  }

  // Comma-separated expressions up to `close`, which is consumed.
  bool Items(TokenKind close, int depth, std::vector<std::unique_ptr<Expr>>* items,
             const char* where) {
    // This is the one place where nothing may precede `close`. After a comma an expression must
    // follow, so f(1,) fails at the closing parenthesis.
    if (Peek().kind == close) {
      Take();
      return true;
    }
    while (true) {
      std::unique_ptr<Expr> item = Expression(depth + 1);
      if (item == nullptr) return false;
      items->push_back(std::move(item));
      if (Peek().kind == close) {
        Take();
        return true;
      }
      if (!Expect(TokenKind::kComma, where)) return false;
    }
  }

  std::unique_ptr<Expr> Primary(int depth) {
    const Token& token = Peek();
    // The node gets the column of the first token and is then handed to the helper that completes
    // it. The parenthesis case drops it and returns the inner expression with its own column, so
    // (v) behaves just like v, even to the left of '='.
    auto value = std::make_unique<Expr>();
    value->column = token.column;
    switch (token.kind) {
      case TokenKind::kInteger:
        return Integer(std::move(value), false);
      case TokenKind::kFloat:
        value->kind = Expr::Kind::kFloat;
        value->number = Take().number;
        return value;
      case TokenKind::kMinus:
        return Negative(std::move(value));
      case TokenKind::kString:
        value->kind = Expr::Kind::kString;
        value->text = Take().text;
        return value;
      case TokenKind::kSymbol:
        value->kind = Expr::Kind::kSymbol;
        value->text = Take().text;
        return value;
      case TokenKind::kOpenBracket:
        return List(std::move(value), depth);
      case TokenKind::kOpenParen: {
        Take();
        std::unique_ptr<Expr> inner = Expression(depth + 1);
        if (inner == nullptr || !Expect(TokenKind::kCloseParen, "to close '('")) return nullptr;
        return inner;
      }
      case TokenKind::kName:
        return Name(std::move(value));
      default:
        return FailExpr(token.column, "expected an expression, found " + Found(token));
    }
  }

  // The sign is applied in 64 bits before the range is checked: -2147483648 fits, while 2147483648
  // without a minus is refused. The lexer caps the magnitude at that number, so a negative value
  // can't fall below the 32-bit range and only the upper end is tested.
  std::unique_ptr<Expr> Integer(std::unique_ptr<Expr> value, bool negative) {
    const Token& token = Take();
    int64_t number = negative ? -token.integer : token.integer;
    if (number > INT32_MAX) {
      return FailExpr(token.column, "integer " + token.text + " does not fit 32 bits");
    }
    value->kind = Expr::Kind::kInteger;
    value->integer = static_cast<int32_t>(number);
    return value;
  }

  // A minus belongs to a literal only; -v is an error. The node keeps the column of the minus, and
  // blanks before the number are allowed.
  std::unique_ptr<Expr> Negative(std::unique_ptr<Expr> value) {
    Take();
    if (Peek().kind == TokenKind::kInteger) return Integer(std::move(value), true);
    if (Peek().kind == TokenKind::kFloat) {
      value->kind = Expr::Kind::kFloat;
      value->number = -Take().number;
      return value;
    }
    return FailExpr(Peek().column, "expected a number after '-', found " + Found(Peek()));
  }

  // Sorts a name in operand position into a literal, new() or a variable. Keywords match in any
  // case, but a variable keeps its spelling for messages and for completion.
  std::unique_ptr<Expr> Name(std::unique_ptr<Expr> value) {
    const Token& token = Take();
    std::string lowered = Lowered(token.text);
    if (lowered == "void") {
      value->kind = Expr::Kind::kVoid;
      return value;
    }
    if (lowered == "new") {
      value->kind = Expr::Kind::kNew;
      if (!Expect(TokenKind::kOpenParen, "after 'new'")) return nullptr;
      if (Peek().kind != TokenKind::kCloseParen) {
        return FailExpr(Peek().column, "new() takes no arguments");
      }
      Take();
      return value;
    }
    if (lowered == "put" || lowered == "idle" || lowered == "run") {
      return FailExpr(token.column,
                      "'" + token.text + "' starts a statement; it can't be used here");
    }
    value->kind = Expr::Kind::kVariable;
    value->text = token.text;
    return value;
  }

  // [], [:], [a, b], [k: v, k2: v2]
  std::unique_ptr<Expr> List(std::unique_ptr<Expr> value, int depth) {
    Take();
    value->kind = Expr::Kind::kList;
    if (Peek().kind == TokenKind::kCloseBracket) {
      Take();
      return value;
    }
    if (Peek().kind == TokenKind::kColon) {
      Take();
      value->kind = Expr::Kind::kPropList;
      if (!Expect(TokenKind::kCloseBracket, "to close the empty property list '[:'")) {
        return nullptr;
      }
      return value;
    }
    bool first = true;
    while (true) {
      std::unique_ptr<Expr> item = Expression(depth + 1);
      if (item == nullptr) return nullptr;
      // The first element decides for the whole list. After [a: 1, a further element must have a
      // colon too, and in [a, b: 1] the colon is refused because a comma or the closing bracket is
      // due.
      if (first && Peek().kind == TokenKind::kColon) value->kind = Expr::Kind::kPropList;
      first = false;
      // Keys and values go into the same vector in turn, so a property list always ends up with an
      // even number of items, as the evaluator expects.
      value->items.push_back(std::move(item));
      if (value->kind == Expr::Kind::kPropList) {
        if (!Expect(TokenKind::kColon, "between a property and its value")) return nullptr;
        std::unique_ptr<Expr> entry = Expression(depth + 1);
        if (entry == nullptr) return nullptr;
        value->items.push_back(std::move(entry));
      }
      if (Peek().kind == TokenKind::kCloseBracket) {
        Take();
        return value;
      }
      if (!Expect(TokenKind::kComma, "between list elements")) return nullptr;
    }
  }

  std::vector<Token> tokens_;
  ParseError* error_;
  size_t next_ = 0;
};

}  // namespace

// Changes A to Z only and leaves other bytes alone, whatever the locale. The environment builds
// its map keys with this same function, so keywords and variable names fold alike.
std::string Lowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Both outputs are reset first, so nothing from an earlier statement remains. After a failure the
// statement may be partly filled and shouldn't be used.
bool ParseStatement(std::string_view text, Statement* statement, ParseError* error) {
  *error = ParseError();
  *statement = Statement();
  LexError lexError;
  std::vector<Token> tokens = Tokenize(text, &lexError);
  // An empty vector means a malformed token, and returning here also keeps the parser from
  // starting without its end token.
  if (tokens.empty()) {
    error->column = lexError.column;
    error->message = lexError.message;
    return false;
  }
  return Parser(std::move(tokens), error).Whole(statement);
}

}  // namespace console
}  // namespace zamu
