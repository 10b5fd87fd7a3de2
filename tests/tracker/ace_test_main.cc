// The tracker tests run inside an initialised ACE library, as the module does.
#include <ace/Init_ACE.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ACE::init();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  ACE::fini();
  return result;
}
