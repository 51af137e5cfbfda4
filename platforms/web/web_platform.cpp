// The web build's platform: its parts, made once and never destroyed.
#include "platform/cp437.h"
#include "web/web_imports.h"
#include "web/web_parts.h"

namespace {

constexpr int CODE_PAGE_CHARACTERS = 256;

// The page knows code page 437 only from the program's own table.
void send_code_page() {
    uint32_t code_points[CODE_PAGE_CHARACTERS];
    for (int c = 0; c < CODE_PAGE_CHARACTERS; ++c)
        code_points[c] = cp437_code_point(static_cast<uint8_t>(c));
    web_code_page(code_points);
}

} // namespace

Platform& start_platform() {
    static ModelScreen screen(web_monochrome() != 0);
    static WebConsole console(screen);
    static WebFiles files;
    static Platform the_platform{&screen, &console, &files, &console};
    send_code_page();
    return the_platform;
}
