// Placeholder until the object layouts land: raw bytes only.
#include "driver/driver.h"
#include "output/output.h"

void write_object_header() {}
void object_put_byte(uint8_t b)
{
    std::fputc(b, object_file);
    check_object_io();
}
void write_object_trailer() {}
