// The reliability tests drive the module through the shared fixture.
#ifndef ZAMU_TESTS_RELIABILITY_XTRA_SESSION_H_
#define ZAMU_TESTS_RELIABILITY_XTRA_SESSION_H_

#include "tests/support/xtra_fixture.h"

namespace zamu {
namespace reliability {

inline constexpr std::chrono::milliseconds kDeadline = kWaitDeadline;

using XtraSession = XtraTest;

}  // namespace reliability
}  // namespace zamu

#endif  // ZAMU_TESTS_RELIABILITY_XTRA_SESSION_H_
