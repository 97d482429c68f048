// libFuzzer entry: the bytes go to check_script (fuzz_checks.h says what it promises).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "fuzz/fuzz_checks.h"
#include "platform/services/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ff::log().set_stderr_enabled(false);  // refused input is logged by design; it is not news
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ff::fuzz::check_script(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
