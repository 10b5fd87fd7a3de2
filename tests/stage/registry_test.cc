// The registry cache: entries keep what is set on them; failures can be injected.
#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/host.h"

namespace zamu {
namespace stage {
namespace {

// Uses the host's registry cache as a module would when it registers: AddRegistryEntry hands out
// an entry, SetEntryValue puts typed values on it under keys, and Host::RegistryEntries returns
// what was kept. The first test checks that the stored data is complete and in order; the second
// injects one failure into each of the two calls and checks that it leaves nothing behind.
TEST(RegistryTest, AnEntryKeepsEverythingSetOnIt) {
  Host host;
  int context = 0;
  HostRegistryEntry* entry = nullptr;
  ASSERT_EQ(host.registry_cache()->AddRegistryEntry(&context, &kClassIdCScript, &kIID_IMoaMmXScript,
                                                    &entry),
            0);
  ASSERT_NE(entry, nullptr);
  const char table[] = "xtra Zamu\nnew object me\n";
  // Size 0 is given for text: the bytes kept run to the terminating null, while the recorded size
  // stays 0.
  EXPECT_EQ(entry->SetEntryValue(9, table, 0, "msgTable"), 0);
  // Has zeros inside, so it survives only if the explicit size is used and not the first null.
  const char binary[] = {1, 0, 2, 0};
  EXPECT_EQ(entry->SetEntryValue(4, binary, sizeof binary, "raw"), 0);
  // A repeated key does not replace the earlier value. The record ends with three values, the
  // first table still at index 0, and Find answers the newest.
  EXPECT_EQ(entry->SetEntryValue(9, "second", 0, "msgTable"), 0);

  std::vector<RegistryEntryRecord> entries = host.RegistryEntries();
  ASSERT_EQ(entries.size(), 1u);
  const RegistryEntryRecord& record = entries[0];
  EXPECT_EQ(record.context, &context);
  EXPECT_TRUE(SameId(record.classId, kClassIdCScript));
  EXPECT_TRUE(SameId(record.iid, kIID_IMoaMmXScript));
  ASSERT_EQ(record.values.size(), 3u);
  EXPECT_EQ(record.values[0].type, 9u);
  EXPECT_EQ(record.values[0].size, 0u);
  EXPECT_EQ(record.values[0].key, "msgTable");
  EXPECT_EQ(record.values[0].bytes, table);
  EXPECT_EQ(record.values[1].bytes, std::string(binary, sizeof binary));
  ASSERT_NE(record.Find("msgTable"), nullptr);
  EXPECT_EQ(record.Find("msgTable")->bytes, "second");  // the last one set
  EXPECT_EQ(record.Find("none"), nullptr);
  EXPECT_EQ(host.FaultCount(), 0u);
}

TEST(RegistryTest, InjectedFailuresAnswerTheCodeOnceAndKeepNothing) {
  Host host;
  const MoaError code = static_cast<MoaError>(0x80041234u);
  host.FailNextRegistryAdd(code);
  // Any non-null pointer would do, and it is never followed. It shows that a failing call clears
  // the out pointer and does not merely leave it alone.
  HostRegistryEntry* entry = reinterpret_cast<HostRegistryEntry*>(&host);
  EXPECT_EQ(host.registry_cache()->AddRegistryEntry(nullptr, &kClassIdCScript, &kIID_IMoaMmXScript,
                                                    &entry),
            code);
  EXPECT_EQ(entry, nullptr);
  EXPECT_TRUE(host.RegistryEntries().empty());

  // The same call again, now successful: an injected failure is used up by the one call that meets
  // it.
  ASSERT_EQ(host.registry_cache()->AddRegistryEntry(nullptr, &kClassIdCScript, &kIID_IMoaMmXScript,
                                                    &entry),
            0);
  host.FailNextRegistrySet(code);
  EXPECT_EQ(entry->SetEntryValue(9, "x", 0, "msgTable"), code);
  // Follows a failed set of "x" under the same key. Only "y" may be in the record afterwards, so
  // the failed call stored nothing.
  EXPECT_EQ(entry->SetEntryValue(9, "y", 0, "msgTable"), 0);
  ASSERT_EQ(host.RegistryEntries().size(), 1u);
  ASSERT_EQ(host.RegistryEntries()[0].values.size(), 1u);
  EXPECT_EQ(host.RegistryEntries()[0].values[0].bytes, "y");
}

}  // namespace
}  // namespace stage
}  // namespace zamu
