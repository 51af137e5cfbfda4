#include "posix/posix_platform.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/model_screen.h"
#include "posix/posix_files_part.h"
#include "posix/size_notice.h"
#include "posix/terminal.h"
#include "posix/terminal_signals.h"

namespace {

bool locale_is_utf8() {
    const char* previous = std::setlocale(LC_CTYPE, "");
    bool utf8 = previous != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C"); // the program itself formats in the C locale
    return utf8;
}

// On a terminal too small for the screen, with the keys read from a terminal
// as well (someone there to answer), the notice comes before anything is
// drawn. Q there ends the program as Q at a question does, before it has
// begun.
void check_terminal_size() {
    struct winsize ws;
    if (!isatty(0) || !isatty(1) || ioctl(1, TIOCGWINSZ, &ws) != 0) return;
    if (!terminal_too_small(ws.ws_row, ws.ws_col)) return;
    if (size_notice_go_on(0, 1, ws.ws_row, ws.ws_col)) return;
    stop_terminal_signals();
    restore_terminal();
    std::exit(1);
}

} // namespace

bool terminal_is_colourless(const char* no_color, const char* term) {
    if (no_color != nullptr && no_color[0] != '\0') return true;
    if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) return true;
    if (std::strncmp(term, "vt", 2) == 0) return true;
    size_t n = std::strlen(term);
    auto ends_with = [&](const char* tail) {
        size_t t = std::strlen(tail);
        return n >= t && std::strcmp(term + n - t, tail) == 0;
    };
    return ends_with("-mono") || ends_with("-m");
}

Platform& start_platform() {
    static ModelScreen screen(terminal_is_colourless(std::getenv("NO_COLOR"), std::getenv("TERM")));
    static PosixFilesPart files;
    static Terminal terminal(screen, locale_is_utf8(), TerminalFds{}, deliver_break);
    static Platform the_platform{&screen, &terminal, &files, &terminal};
    start_terminal_signals();
    check_terminal_size();
    terminal.flush();
    return the_platform;
}
