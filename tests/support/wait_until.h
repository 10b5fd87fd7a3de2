// Waiting on a condition with a deadline, for every test room: tests never sleep a fixed time.
#ifndef ZAMU_TESTS_SUPPORT_WAIT_UNTIL_H_
#define ZAMU_TESTS_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>

namespace zamu {

// A minute: long enough for a busy 2-core machine under a sanitizer, so that only a real fault
// reaches it; a passing test never waits it out.
inline constexpr std::chrono::milliseconds kWaitDeadline{60000};

// True once `done` holds; false when the deadline passes first. Polls every millisecond.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = kWaitDeadline);

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_WAIT_UNTIL_H_
