// The table of the object layouts, one row for each ObjectLayout: the
// letter that -T takes for it, its names, its lines in the usage texts and
// its writer. mirk's options, the object writer, both usage texts and
// mirkdis's names for the layouts read it; mirkdis's readers of the
// layouts are kept by the same ObjectLayout (readers/layouts.cpp).
#pragma once

#include <cstdint>

#include "state.h"

// The three steps that write an object file in a layout.
struct LayoutWriter {
    // Before the first code byte, with total the bytes that the header
    // and the code take; object_header holds the length and the origin.
    void (*head)(int32_t total);
    // Each code byte, with the address it stands at.
    void (*byte)(uint8_t b, int32_t at);
    // After the last code byte of a run without error.
    void (*end)();
    // Whether byte puts each code byte into the file as it is, so that a
    // run of them may go in without it.
    bool bytes_as_they_are;
};

struct LayoutRow {
    ObjectLayout layout;  // the row's own: the rows stand in ObjectLayout order
    // The letter after -T (in upper case) that chooses it; '\0' for the
    // one layout that a -T alone or a letter of no other row chooses.
    char letter;
    // Its short name: what mirkdis's --layout takes for the layout
    // without a letter (which takes every other by its letter), and what
    // mirkdis's usage calls the standard record formats.
    const char* name;
    // Its text in mirk's usage, after the letter.
    const char* help;
    // Its line in the -T block of mirk's usage, which names the layouts of
    // the E500 tools in the order of their own usage text; 0 for the
    // standard record formats, which come under MORE OPTIONS there (and
    // are the ones that mirkdis's usage names).
    uint8_t type_line;
    LayoutWriter writer;
};

// The rows, in ObjectLayout order (output/object.cpp, beside the writers).
extern const LayoutRow object_layouts[object_layout_count];

inline const LayoutRow& layout_row(ObjectLayout layout) { return object_layouts[static_cast<int>(layout)]; }

// The layout that the letter after -T chooses, in upper case ('\0' for a
// -T alone).
ObjectLayout layout_of_letter(char letter);
