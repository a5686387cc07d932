// The directives. Only END is in place yet; the others report an
// undefined instruction until they land.
#include <cstdlib>

#include "directives/directives.h"
#include "driver/driver.h"

void do_end()
{
    if (cur_file->parent != nullptr) {
        if (cur_file->saved_local_level != local_level)
            line_err = ErrorCode::local_endl_mismatch;
        else if (cur_file->saved_pre_push_depth != pre_push_depth)
            line_err = ErrorCode::pre_push_pop_mismatch;
        SourceFile* parent = cur_file->parent;
        release_source_file(cur_file);
        cur_file = parent;
        return;
    }
    end_reached = 1;
    if (local_level != 1)
        line_err = ErrorCode::local_not_closed;
    if (pre_push_depth != 1)
        line_err = ErrorCode::pre_push_not_closed;
}

static void not_yet() { line_err = ErrorCode::undefined_instruction; }

void do_org() { not_yet(); }
void do_equ() { not_yet(); }
void do_local() { not_yet(); }
void do_endl() { not_yet(); }
void data_list() { not_yet(); }
void do_ds() { not_yet(); }
void do_pre_on() { not_yet(); }
void do_pre_off() { not_yet(); }
void do_include() { not_yet(); }
void do_pre_push() { not_yet(); }
void do_pre_pop() { not_yet(); }
void do_scope_on() { not_yet(); }
void do_scope_off() { not_yet(); }
