// Placeholder until the symbol list lands.
#include "symbols/symbols.h"

void write_symbol_list(LabelTable*) {}
