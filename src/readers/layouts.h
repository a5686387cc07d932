// The object layouts that mirk writes, read back into the image they hold:
// its bytes in runs at rising addresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/layouts.h"

// How mirkdis and mirksim take a file: in one of the layouts that mirk writes, or as
// its bytes alone (raw_bytes), at an origin given apart.
using FileLayout = std::optional<ObjectLayout>;
inline constexpr FileLayout raw_bytes = std::nullopt;

// The layout that name stands for: "raw", the -T letter of one of mirk's
// layouts, or the name of the one without a letter ("header"); false when
// it names none.
bool layout_named(const std::string& name, FileLayout& layout);
// The names that layout_named takes, "raw" first and the others in the
// order of mirk's table, with ", " between them.
std::string layout_names();
// The same for the usage text: the layouts of the E500 tools, then on a
// second line, after indent, the standard record formats, each with its
// name.
std::string layout_choices(const char* indent);
// The layout recognised from the contents of a file; raw_bytes when they
// look like none of mirk's.
FileLayout recognised_layout(const std::vector<uint8_t>& file);

// A run of an image's bytes at consecutive addresses.
struct ImageRun {
    int32_t address;
    size_t size;
};

struct Image {
    std::vector<uint8_t> bytes;  // the bytes of the runs, one after another
    std::vector<ImageRun> runs;  // one, or more where records leave gaps
    int32_t origin = 0;          // the address of the first byte
    int32_t end = -1;            // past the last byte, when the layout counts a gap there; else -1
    FileLayout layout = raw_bytes;
    std::string note;  // how the bytes were placed, when the layout leaves it open
};

// Reads the contents of a file in the layout (the raw bytes at raw_origin
// for raw_bytes). Returns "" or the reason the contents are refused: a
// length or checksum that does not match, records that overlap, or text
// that is not the layout.
// A head whose length counts more bytes than follow (what mirk writes
// after a forward ORG: the gap is counted, not stored) gives the bytes
// that follow as one run from the origin, the counted end in end, and a
// note that says so.
std::string read_image(std::vector<uint8_t> file, FileLayout layout, int32_t raw_origin, Image& image);

// The value of the hexadecimal digit c, in either case; -1 for another
// character.
int hex_value(uint8_t c);
// Appends to out the bytes of a text of hexadecimal digits, two to a byte
// and in either case; false when it holds anything else or an odd count.
bool hex_bytes(const std::string& text, std::vector<uint8_t>& out);
