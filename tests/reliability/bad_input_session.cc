/*
 * Supplies the bad-input tests with argument values, raw method calls and a probe for the stored
 * handler. CallRaw plants a sentinel in the call record and classifies what became of it, and
 * Discard drops what is left. Both share sentinel_, so each CallRaw needs its Discard before the
 * next call overwrites it. DeliveredHandler finds the handler from outside, by causing an event
 * and reading which handler ran.
 */
#include "tests/reliability/bad_input_session.h"

#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {

std::vector<ArgumentKind> BadInputSession::EveryKind() {
  const std::string megabyte(kMegabyte, 'm');
  auto string = [this](std::string text) {
    // The text is captured by value, so `make` still works after EveryKind has returned. The blank
    // name is replaced below.
    return ArgumentKind{"", [this, text] { return host_.String(text); }, text, std::nullopt};
  };
  std::vector<ArgumentKind> kinds = {
      {"void", [] { return kEmptyValue; }, std::nullopt, std::nullopt},
      {"integer", [this] { return host_.Integer(-7); }, std::nullopt, std::nullopt},
      {"float", [this] { return host_.Float(2.5); }, std::nullopt, std::nullopt},
      {"symbol", [this] { return host_.Symbol("fromArgument"); }, std::nullopt, "fromArgument"},
      {"list",
       [this] {
         return host_.List({host_.Integer(1), host_.String("a")});
       },
       std::nullopt, std::nullopt},
      {"property list",
       [this] {
         return host_.PropList({{host_.Symbol("k"), host_.Float(1)}});
       },
       std::nullopt, std::nullopt},
      {"script object", [this] { return host_.Script("someScript"); }, std::nullopt, std::nullopt},
      {"VEV object", [this] { return NewObject(); }, std::nullopt, std::nullopt},
  };
  ArgumentKind empty = string("");
  empty.name = "empty string";
  ArgumentKind property = string("CIDcount");
  property.name = "property name";
  ArgumentKind big = string(megabyte);
  big.name = "megabyte string";
  kinds.push_back(empty);
  kinds.push_back(property);
  kinds.push_back(big);
  return kinds;
}

BadInputSession::RawCall BadInputSession::CallRaw(HostValue object, const std::string& method,
                                                  const std::vector<HostValue>& args,
                                                  bool noArgumentArray) {
  sentinel_ = host_.Integer(424242);
  // With this second reference the count reads 2 if the call left the sentinel alone and 1 if it
  // released it, and the sentinel stays alive to be compared.
  host_.AddRef(sentinel_);
  std::vector<HostValue> all = {kEmptyValue};
  all.insert(all.end(), args.begin(), args.end());
  MethodCall call = {{0, 0},
                     host_.Intern(method),
                     sentinel_,
                     noArgumentArray ? 0 : static_cast<int32_t>(all.size()),
                     noArgumentArray ? nullptr : all.data()};
  RawCall raw;
  raw.answer = host_.XValueOf(object)->CallMethod(&call);
  raw.result = call.result;
  const bool same =
      call.result.word[0] == sentinel_.word[0] && call.result.word[1] == sentinel_.word[1];
  raw.resultUntouched = same && host_.RefsOf(sentinel_) == 2;
  raw.resultReleased = same && host_.RefsOf(sentinel_) == 1;
  return raw;
}

void BadInputSession::Discard(const RawCall& call) {
  const bool same =
      call.result.word[0] == sentinel_.word[0] && call.result.word[1] == sentinel_.word[1];
  // A result that replaced the sentinel has its own reference to drop; the sentinel's are dropped
  // by the loop below.
  if (!same) host_.Release(call.result);
  for (int32_t refs = host_.RefsOf(sentinel_); refs > 0; --refs) host_.Release(sentinel_);
  sentinel_ = kEmptyValue;
}

std::string BadInputSession::DeliveredHandler(HostValue object) {
  RefusingLoopbackPort refusing;
  // Counted before Open, so a handler that ran earlier can't end the wait.
  const uint64_t before = host_.ScriptCallCount();
  CallPrinted(object, "Open", {host_.String(refusing.address())});
  if (!PumpUntil([&] { return host_.ScriptCallCount() > before; })) return "<none>";
  return host_.ScriptCalls().back().handlerName;
}

}  // namespace reliability
}  // namespace zamu
