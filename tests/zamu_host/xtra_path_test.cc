// Where zamu-host looks for the xtra: $ZAMU_XTRA alone when set, else beside the program, in an
// installed tree's lib/zamu, and in the build that made it, the first readable one winning.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/zamu-host/xtra_path.h"

namespace zamu {
namespace {

// Checks the search for the xtra in its three parts: XtraCandidates builds the ordered list of
// paths, FirstReadable picks one of them, and NoXtraMessage words the failure. The environment's
// value and the test for readability are passed in as arguments, so these tests need neither real
// files nor a changed environment.
TEST(XtraPath, CandidatesInOrder) {
  EXPECT_EQ(
      XtraCandidates("/opt/zamu/bin/", nullptr, "/src/build/module/zamu.xtra"),
      (std::vector<std::string>{"/opt/zamu/bin/zamu.xtra", "/opt/zamu/bin/../lib/zamu/zamu.xtra",
                                "/src/build/module/zamu.xtra"}));
  EXPECT_EQ(XtraCandidates("/opt/zamu/bin/", "", "/b/zamu.xtra").size(), 3u);  // empty: unset
  // A value that is set replaces the list instead of heading it, so a wrong path there can't be
  // covered up by a fallback.
  EXPECT_EQ(XtraCandidates("/opt/zamu/bin/", "/mine/zamu.xtra", "/b/zamu.xtra"),
            std::vector<std::string>{"/mine/zamu.xtra"});
}

TEST(XtraPath, FirstReadableWinsElseTheFirstIsNamed) {
  const std::vector<std::string> candidates = {"/a/zamu.xtra", "/b/zamu.xtra", "/c/zamu.xtra"};
  struct Case {
    std::set<std::string> readable;
    const char* chosen;
  } cases[] = {
      {{"/b/zamu.xtra", "/c/zamu.xtra"}, "/b/zamu.xtra"},
      {{"/c/zamu.xtra"}, "/c/zamu.xtra"},
      {{}, "/a/zamu.xtra"},
  };
  // The predicate stands in for the file system. With nothing readable the first candidate comes
  // back, not an empty string, so the caller still has a path to name.
  for (const Case& c : cases) {
    EXPECT_EQ(FirstReadable(candidates,
                            [&](const std::string& path) { return c.readable.count(path) != 0; }),
              c.chosen);
  }
}

TEST(XtraPath, WithNoneReadableTheMessageNamesEveryPlaceAndHowToNameOne) {
  const std::string searched = NoXtraMessage(
      XtraCandidates("/opt/zamu/bin/", nullptr, "/src/build/module/zamu.xtra"), false);
  EXPECT_EQ(searched,
            "no xtra to load: none of these can be read:\n"
            "  /opt/zamu/bin/zamu.xtra\n"
            "  /opt/zamu/bin/../lib/zamu/zamu.xtra\n"
            "  /src/build/module/zamu.xtra\n"
            "name the xtra with --xtra PATH or the environment variable ZAMU_XTRA");
  // The flag says the path came from ZAMU_XTRA, which changes the advice: unsetting the variable
  // is then one of the ways out.
  const std::string named = NoXtraMessage({"/mine/zamu.xtra"}, true);
  EXPECT_EQ(named,
            "no xtra to load: ZAMU_XTRA names /mine/zamu.xtra, which cannot be read; name "
            "another with ZAMU_XTRA or --xtra PATH, or unset ZAMU_XTRA to look beside zamu-host");
}

}  // namespace
}  // namespace zamu
