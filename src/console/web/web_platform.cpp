// The web build's platform: its parts, made once and never destroyed.
#include "console/web/web_imports.h"
#include "console/web/web_parts.h"

Platform& start_platform() {
    static ModelScreen screen(web_monochrome() != 0);
    static WebConsole console(screen);
    static WebFiles files;
    static Platform the_platform{&screen, &console, &files, &console};
    return the_platform;
}
