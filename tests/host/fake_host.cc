/*
 * Builds the fake host out of its recorders and puts its log into readable text. IdName turns an
 * id into the short name that serves both as the detail of a logged query and as the key under
 * which a source stores a service. The constructor registers the services with their sources,
 * after which a query on either source finds its service by that name.
 */
#include "host/moa_ids.h"
#include "tests/host/fake_services.h"

namespace zamu {
namespace testing_host {

// A query for the value services prints as callback.slot0<values>(), and a call with two words as
// lists.slot4(4096, 8192).
std::ostream& operator<<(std::ostream& out, const Call& call) {
  out << call.target << ".slot" << call.slot;
  if (!call.detail.empty()) out << "<" << call.detail << ">";
  out << "(";
  for (size_t i = 0; i < call.words.size(); ++i) out << (i ? ", " : "") << call.words[i];
  return out << ")";
}

std::string IdName(const MoaID* id) {
  // An id that is offered needs its own row here: without one it would be stored under "unknown
  // id" and handed out for any other unlisted id.
  static const std::pair<const MoaID*, const char*> kKnown[] = {
      {&kIID_HostValueServices, "values"}, {&kIID_HostListServices, "lists"},
      {&kIID_HostCallServices, "calls"},   {&kIID_HostXValueServices, "xvalues"},
      {&kIID_HostServiceA, "A"},           {&kIID_HostServiceB, "B"},
      {&kIID_HostServiceC, "C"},           {&kIID_HostServiceD, "D"},
      {&kIID_HostServiceE, "E"},           {&kIID_HostServiceF, "F"},
      {&kIID_HostServiceG, "G"},           {&kIID_HostNotificationService, "notifications"},
  };
  if (id == nullptr) return "null id";
  for (const auto& known : kKnown) {
    if (SameId(*known.first, *id)) return known.second;
  }
  return "unknown id";
}

// The sources keep pointers to sibling members, so a FakeHost has to stay where it was built.
FakeHost::FakeHost() {
  callback.Offer(kIID_HostValueServices, &value);
  callback.Offer(kIID_HostListServices, &list);
  callback.Offer(kIID_HostCallServices, &call);
  callback.Offer(kIID_HostXValueServices, &xvalue);
  callback.Offer(kIID_HostServiceA, &a);
  callback.Offer(kIID_HostServiceB, &b);
  callback.Offer(kIID_HostServiceC, &c);
  callback.Offer(kIID_HostServiceD, &d);
  callback.Offer(kIID_HostServiceE, &e);
  callback.Offer(kIID_HostServiceG, &g);
  // Service F is only on the outside object; a query for it on the callback finds nothing.
  object.Offer(kIID_HostServiceF, &f);
}

std::vector<Recorder*> FakeHost::Services() {
  return {&value, &list, &call, &xvalue, &a, &b, &c, &d, &e, &f, &g};
}

}  // namespace testing_host
}  // namespace zamu
