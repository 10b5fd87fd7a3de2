/*
 * Sets up ACE before the first input, then passes each to CheckInput.
 */
#include "tests/fuzz/rig_target.h"

#include <ace/Init_ACE.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ACE::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zamu::fuzz::CheckInput(data, size);
  return 0;
}
