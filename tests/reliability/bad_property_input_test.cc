// Every property read and write with every kind of value and index list: names that exist
// answer with their value (reads never change the object), the rest answer NoSuchProperty and
// leave the out value or the object as it was; more than two index values change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/bad_input_session.h"

namespace zamu {
namespace reliability {
namespace {

using stage::ValueKind;

struct ReadCase {
  std::string property;
  ValueKind kind;  // kInvalid: not readable
};

std::vector<ReadCase> ReadCases() {
  return {{"IID", ValueKind::kObject},
          {"IID_ptr", ValueKind::kInteger},
          {"interface", ValueKind::kString},
          {"Pointer", ValueKind::kInteger},
          {"Ppointer", ValueKind::kInteger},
          {"DirectorCode", ValueKind::kString},
          {"CIDcount", ValueKind::kInteger},
          {"ConnectionList", ValueKind::kList},
          {"ScriptObject", ValueKind::kInvalid},
          {"OnData", ValueKind::kInvalid},
          {"Open", ValueKind::kInvalid},
          {"foo", ValueKind::kInvalid},
          {"", ValueKind::kInvalid}};
}

// Index lists: how many values the host says there are, and how many it really passes (none:
// a null pointer).
struct IndexList {
  int32_t count;
  int32_t passed;
};
constexpr IndexList kIndexLists[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {4, 0}};

class BadPropertyInput : public BadInputSession {
 protected:
  static const ArgumentKind& KindNamed(const std::vector<ArgumentKind>& kinds,
                                       const std::string& name) {
    for (const ArgumentKind& kind : kinds) {
      if (kind.name == name) return kind;
    }
    ADD_FAILURE() << "no kind " << name;
    return kinds.front();
  }

  // Index values of one kind, `n` of them, with a reference each for the caller.
  std::vector<HostValue> IndexValues(const ArgumentKind& kind, int32_t n) {
    std::vector<HostValue> values;
    for (int32_t i = 0; i < n; ++i) values.push_back(kind.make());
    return values;
  }
  void ReleaseAll(const std::vector<HostValue>& values) {
    for (HostValue value : values) host_.Release(value);
  }
};

TEST_F(BadPropertyInput, ReadsAnswerTheirValueOrNoSuchPropertyWithTheOutValueUntouched) {
  const std::vector<ArgumentKind> kinds = EveryKind();
  HostValue object = NewObject();
  IMoaMmXValue* value = host_.XValueOf(object);
  for (const ReadCase& c : ReadCases()) {
    for (const IndexList& index : kIndexLists) {
      for (const char* kindName : {"integer", "symbol", "property name"}) {
        const ArgumentKind& kind = KindNamed(kinds, kindName);
        SCOPED_TRACE(c.property.substr(0, 20) + " with " + std::to_string(index.count) + " " +
                     kind.name + " index values");
        std::vector<HostValue> indexValues = IndexValues(kind, index.passed);
        for (bool alternate : {false, true}) {
          HostValue sentinel = host_.Integer(99);
          HostValue out = sentinel;
          HostValue unused = kEmptyValue;
          auto read = alternate ? &IMoaMmXValue::ReadPropertyAlt : &IMoaMmXValue::ReadProperty;
          const MoaError answer = (value->*read)(&unused, host_.Intern(c.property), index.count,
                                                 index.passed ? indexValues.data() : nullptr, &out);
          if (c.kind == ValueKind::kInvalid) {
            EXPECT_EQ(answer, kErrNoSuchProperty);
            EXPECT_TRUE(out.word[0] == sentinel.word[0] && out.word[1] == sentinel.word[1]);
          } else {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(host_.KindOf(out), c.kind);
            host_.Release(out);
          }
          host_.Release(sentinel);
        }
        ReleaseAll(indexValues);
      }
    }
  }
  EXPECT_EQ(StoredDirectorCode(object), "UTF-8");
  EXPECT_EQ(ReadInteger(object, "CIDcount"), 0);
  host_.Release(object);
}

TEST_F(BadPropertyInput, WritesChangeOnlyWhatTheyMayAndRefuseTheRest) {
  const std::vector<std::string> notWritable = {
      "IID",      "IID_ptr",        "interface",   "Pointer", "Ppointer",
      "CIDcount", "ConnectionList", "reactor_run", "foo",     ""};
  for (const ArgumentKind& kind : EveryKind()) {
    for (const IndexList& index : kIndexLists) {
      SCOPED_TRACE(std::string(kind.name) + " with " + std::to_string(index.count) +
                   " index values");
      HostValue object = NewObject();
      CallPrinted(object, "onData", {host_.Symbol("before")});
      IMoaMmXValue* value = host_.XValueOf(object);
      HostValue newValue = kind.make();
      const int32_t refsBefore = host_.RefsOf(newValue);
      // The forwarded write hands the method the first index value when there is one; here the
      // index values are of the same kind, so the effect is that of the value.
      std::vector<HostValue> indexValues = IndexValues(kind, index.passed);
      HostValue* indexes = index.passed ? indexValues.data() : nullptr;
      auto write = [&](const std::string& property) {
        return value->WriteProperty(host_.Intern(property), index.count, indexes, &newValue);
      };

      for (const std::string& property : notWritable) {
        EXPECT_EQ(write(property), kErrNoSuchProperty) << property.substr(0, 20);
      }
      const bool refused = index.count > 2;  // beyond what a forwarded call carries
      const MoaError expected = refused ? kErrNoSuchProperty : 0;
      EXPECT_EQ(write("DirectorCode"), expected);
      EXPECT_EQ(write("ScriptObject"), expected);
      EXPECT_EQ(write("OnData"), expected);

      std::string stored = refused ? "UTF-8" : "";
      if (!refused && kind.string) stored = kind.string->size() < 256 ? *kind.string : "UTF-8";
      EXPECT_EQ(StoredDirectorCode(object), stored);
      if (refsBefore > 0) {
        // The object holds one reference to its ScriptObject: the first index value if any.
        const int32_t held = refused ? 0 : 1;
        if (index.passed > 0) {
          EXPECT_EQ(host_.RefsOf(indexValues[0]), 1 + held);
          EXPECT_EQ(host_.RefsOf(newValue), refsBefore);
        } else {
          EXPECT_EQ(host_.RefsOf(newValue), refsBefore + held);
        }
      }
      const bool handlerChanges = !refused && kind.symbol;
      EXPECT_EQ(DeliveredHandler(object), handlerChanges ? *kind.symbol : "before");

      host_.Release(object);
      host_.Release(newValue);
      ReleaseAll(indexValues);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(BadPropertyInput, MegabyteNameIsNoProperty) {
  HostValue object = NewObject();
  IMoaMmXValue* value = host_.XValueOf(object);
  const HostSymbol name = host_.Intern(std::string(kMegabyte, 'p'));
  HostValue sentinel = host_.Integer(99);
  HostValue out = sentinel;
  HostValue unused = kEmptyValue;
  EXPECT_EQ(value->ReadProperty(&unused, name, 0, nullptr, &out), kErrNoSuchProperty);
  EXPECT_TRUE(out.word[0] == sentinel.word[0] && out.word[1] == sentinel.word[1]);
  HostValue newValue = host_.String("UTF-16");
  EXPECT_EQ(value->WriteProperty(name, 0, nullptr, &newValue), kErrNoSuchProperty);
  EXPECT_EQ(StoredDirectorCode(object), "UTF-8");
  host_.Release(newValue);
  host_.Release(sentinel);
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
