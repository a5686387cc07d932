// Reading a whole input file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The contents of the file name into out: read in one go into a buffer of
// its size where the size is known, and as they come where it is not (a
// pipe). Returns "" or the reason it cannot be read; a folder is refused
// with a reason of its own: it opens on some systems, and what it gives
// as its size is no size.
std::string read_whole_file(const char* name, std::vector<uint8_t>& out);
