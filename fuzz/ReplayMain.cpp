// Replays kept fuzz inputs through the fuzz targets with the ordinary compiler:
//
//     fuzz-replay TARGET INPUT...
//
// where each input is a file or a folder of files, each file one input. A fault ends the program
// as it would under the fuzzer. Every target is compiled into this program, its entry point named
// after it (see CMakeLists.txt), so that one program links the library instead of one per target.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define KESTRIUM_FUZZ_TARGET(name) extern "C" int kestriumFuzz##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef KESTRIUM_FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
};

constexpr Target kTargets[] = {
#define KESTRIUM_FUZZ_TARGET(name) {#name, kestriumFuzz##name},
#include "FuzzTargets.inc"
#undef KESTRIUM_FUZZ_TARGET
};

const Target* targetNamed(const char* name) {
    for (const Target& target : kTargets)
        if (std::strcmp(target.name, name) == 0) return &target;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const Target* target = argc > 1 ? targetNamed(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz-replay TARGET INPUT...\nTARGET is one of:");
        for (const Target& known : kTargets) std::fprintf(stderr, " %s", known.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (!std::filesystem::is_directory(path)) {
            inputs.push_back(path);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    for (const auto& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        target->testOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    std::printf("%zu inputs of %s replayed\n", inputs.size(), target->name);
    return inputs.empty() ? 1 : 0;
}
