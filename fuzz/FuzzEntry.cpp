// libFuzzer's entry point for one target: ZEKU_FUZZ_TARGET names its body in
// FuzzTargets (fuzz/CMakeLists.txt sets it for each fuzz_<target>).
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzTargets::ZEKU_FUZZ_TARGET(data, size);
}
