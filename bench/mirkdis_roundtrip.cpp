// The round trip of mirkdis on many random images, for longer runs than
// the unit tests make: each image of 1 to 64 bytes is disassembled, the
// source assembled by the assembler's entry point as `mirk FILE -O` runs
// it, and the object compared with the image.
//
//   mirkdis_roundtrip [COUNT [SEED]]   the round trip of COUNT images
//   mirkdis_roundtrip --image FILE N   writes N random bytes to FILE
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>

#include "disasm/disassembler.h"
#include "disasm/roundtrip.h"

int main(int argc, char** argv)
{
    using namespace roundtrip;
    if (argc == 4 && std::strcmp(argv[1], "--image") == 0) {
        std::mt19937 random(1);
        std::vector<uint8_t> bytes(std::strtoul(argv[3], nullptr, 10));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        FILE* f = std::fopen(argv[2], "wb");
        bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = f != nullptr && std::fclose(f) == 0 && ok;
        return ok ? 0 : 1;
    }
    long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    Disassembler disassembler;
    TempFolder folder;
    const int32_t origins[] = {0, 0x10, 0xB8000, 0xFFF00, 0xFFFC0, 0xFFFFF};
    constexpr long batch = 10000;
    long failed = 0;
    // Each batch runs in a process of its own, with a seed of its own.
    for (long first = 0; first < count; first += batch) {
        long last = std::min(count, first + batch);
        std::string failure = in_child(folder, [&] {
            std::mt19937 random(static_cast<unsigned>(seed * 1000003u + static_cast<unsigned>(first)));
            for (long n = first; n < last; ++n) {
                size_t size = 1 + random() % 64;
                std::vector<uint8_t> bytes(size);
                for (uint8_t& b : bytes)
                    b = static_cast<uint8_t>(random());
                int32_t origin = n % 2 == 0 ? origins[random() % 6] : static_cast<int32_t>(random() % 0x100000);
                std::string source;
                disassembler.disassemble(bytes.data(), {{origin, bytes.size()}}, -1, DisassemblyOptions{}, source);
                if (assemble(folder, source) != object_of(bytes, origin)) {
                    char at[16];
                    std::snprintf(at, sizeof at, "%X", static_cast<unsigned>(origin));
                    return "image " + std::to_string(n) + " at " + at + ": " + hex_text(bytes) + "\n" + source;
                }
            }
            return std::string();
        });
        if (!failure.empty()) {
            ++failed;
            std::fprintf(stderr, "%s\n", failure.c_str());
        }
        if (last % 100000 == 0)
            std::fprintf(stderr, "%ld images, %ld batches failed\n", last, failed);
    }
    std::printf("%ld images in batches of %ld, %ld batches failed\n", count, batch, failed);
    return failed == 0 ? 0 : 1;
}
