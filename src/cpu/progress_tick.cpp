#include "cpu/progress_tick.h"

#include "console/console_io.h"
#include "platform/key_codes.h"

// The bar is drawn by direct console output; the cursor moves one cell on.
void progress_tick() {
    console_char(FULL_BLOCK);
}
