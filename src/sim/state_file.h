// The machine state as JSON:
//   {"regs": {"A": 0, "B": 0, "IL": 0, "IH": 0, "X": 0, "Y": 0, "U": 0,
//             "S": 0, "PC": 0},
//    "flags": {"C": 0, "Z": 1},
//    "iram": "<512 hexadecimal digits, cell 00 first>",
//    "mem": {"<5 hexadecimal digits>": "<hexadecimal bytes>", ...},
//    "steps": N}
// Every member may be left out on the way in (what is left out stays as
// it was); "mem" sets the bytes of each region. On the way out "mem"
// lists every run of memory that holds something: loaded, set or written.
#pragma once

#include <string>

#include "sim/machine.h"

// Reads the text of a state file into m: "" or the reason it is refused,
// and then m is left as it was.
std::string read_state(const std::string& text, Machine& m);
// The state of m as the text of a state file.
std::string write_state(const Machine& m);
