/*
 * Parses one JSON value by recursive descent into a tree of Json nodes. ParseJson clears the
 * result and runs a Reader over the text; Value looks at the next character and passes control to
 * the method for that kind, and Array and Object call Value again for what they contain. All of
 * them share pos_, which moves forward past what has been accepted, and a false from any of them
 * ends the whole parse. Json::Find and Json::Keys then read the finished tree.
 */
#include "tests/support/json_reader.h"

#include <charconv>

namespace zamu {
namespace {

// Keeps a reference to the text, so the string must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool Whole(Json* value) {
    Space();
    if (!Value(value, 0)) return false;
    Space();
    // Anything left over is an error: "1 2" stops at the 2 and fails.
    return pos_ == text_.size();
  }

 private:
  void Space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool Literal(const char* word) {
    std::string w(word);
    // Near the end of the text compare sees a shorter piece, which does not match, so no length
    // check is needed.
    if (text_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }

  bool Value(Json* value, int depth) {
    // The outermost value has depth 0, so 33 nested arrays are read and a 34th fails, which bounds
    // the recursion.
    if (depth > 32 || pos_ >= text_.size()) return false;
    char c = text_[pos_];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value->kind = Json::Kind::kString;
      return String(&value->text);
    }
    // The kind is not set because callers pass a fresh Json, whose kind is already kNull.
    if (Literal("null")) return true;
    if (Literal("true") || Literal("false")) {
      value->kind = Json::Kind::kBool;
      // Looks back at the word just passed: four characters before pos_ stands the t of "true",
      // but the a of "false".
      value->boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 4] == 't';
      return true;
    }
    return Number(value);
  }

  // Collects the characters a number may contain and lets from_chars judge them. It must use them
  // all: for "1e" it stops after the 1, so the parse fails. Text that starts no value at all also
  // ends up here and fails with nothing collected.
  bool Number(Json* value) {
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() &&
           std::string("0123456789.eE+-").find(text_[pos_]) != std::string::npos) {
      ++pos_;
    }
    value->kind = Json::Kind::kNumber;
    value->text = text_.substr(start, pos_ - start);
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    auto [end, code] = std::from_chars(first, last, value->number);
    return start != pos_ && code == std::errc() && end == last;
  }

  // Called with pos_ on the opening quote; returns with pos_ just past the closing one. Bytes
  // other than escapes are copied as they are, so UTF-8 passes unchanged.
  bool String(std::string* out) {
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      char e = text_[pos_++];
      switch (e) {
        case '"':
          *out += '"';
          break;
        case '\\':
          *out += '\\';
          break;
        case '/':
          *out += '/';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return false;
          unsigned code = std::stoul(text_.substr(pos_, 4), nullptr, 16);
          pos_ += 4;
          if (code >= 0x80) return false;  // zamu-host escapes only control bytes
          *out += static_cast<char>(code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // Called with pos_ on the bracket. After a comma another value is required, so "[1,]" fails when
  // Value meets the closing bracket.
  bool Array(Json* value, int depth) {
    ++pos_;
    value->kind = Json::Kind::kArray;
    Space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      Json element;
      Space();
      if (!Value(&element, depth + 1)) return false;
      value->elements.push_back(std::move(element));
      Space();
      if (pos_ >= text_.size()) return false;
      char c = text_[pos_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool Object(Json* value, int depth) {
    ++pos_;
    value->kind = Json::Kind::kObject;
    Space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      std::string key;
      Space();
      // Checks for the quote first because String skips one character without looking at it.
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String(&key)) return false;
      Space();
      if (pos_ >= text_.size() || text_[pos_++] != ':') return false;
      Json member;
      Space();
      if (!Value(&member, depth + 1)) return false;
      // A repeated key is kept as a second member, in the order read.
      value->members.emplace_back(std::move(key), std::move(member));
      Space();
      if (pos_ >= text_.size()) return false;
      char c = text_[pos_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

// The first member wins when a key is repeated. A value that is not an object has no members and
// gives null. The pointer refers into this Json and lasts no longer than its members do.
const Json* Json::Find(const std::string& key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::vector<std::string> Json::Keys() const {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.first);
  return keys;
}

// On false, *value may hold the part read before the error.
bool ParseJson(const std::string& text, Json* value) {
  *value = Json();
  return Reader(text).Whole(value);
}

}  // namespace zamu
