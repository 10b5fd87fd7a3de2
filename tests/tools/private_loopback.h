// The tests of the tools' default ports (7000, 3333, 8080) run where no other program can hold
// those ports: in a network namespace of the test's own, whose only interface is a loopback of
// its own. Users run trackers and web servers on exactly those ports.
#ifndef ZAMU_TESTS_TOOLS_PRIVATE_LOOPBACK_H_
#define ZAMU_TESTS_TOOLS_PRIVATE_LOOPBACK_H_

#include <string>

namespace zamu {

// Moves the calling thread, and the threads and programs it starts from then on, into a network
// namespace of its own with its loopback up. That takes root (as in CI) or, failing that, an
// unprivileged user namespace, made only while the process has a single thread. True once there
// (a second call does nothing); false with the reason in *why when it cannot be made.
bool EnterPrivateLoopback(std::string* why);

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_PRIVATE_LOOPBACK_H_
