// The DOS build's platform: its four parts, made once and never destroyed.
#include "dos/dos_parts.h"

namespace {
DosScreen screen;
DosKeyboard keyboard;
DosFiles files;
DosSystem system_part;
Platform dos_platform{&screen, &keyboard, &files, &system_part};
} // namespace

Platform& start_platform() {
    install_critical_error_routine();
    find_standard_handles();
    return dos_platform;
}
