#include <cstring>

#include "dos/dos_errors.h"
#include "dos/dos_parts.h"
#include "dos/dos_vectors.h"
#include "dos/runtime/dos_services.h"
#include "dos/runtime/heap.h"
#include "dos/runtime/interrupts.h"
#include "platform/disk_buffer.h"

// The int 24h routine (critical_error_routine.S) and what it records: set
// when a disk call meets a critical error, with the error's code (0 write
// protected, 2 drive not ready, 0Ah write fault and so on).
extern "C" {
void dos_critical_error_routine();
volatile uint8_t dos_critical_error_seen = 0;
volatile uint8_t dos_critical_error_code = 0;
}

namespace {

constexpr uint16_t FILE_NOT_FOUND = 0x02;
constexpr uint8_t READ_WRITE_ACCESS = 2;
constexpr int LAST_DRIVE = 26;        // Z
constexpr uint16_t ORDINARY_FILE = 0; // no attribute bits

uint16_t file_handle(int16_t handle) {
    return static_cast<uint16_t>(handle);
}

// A call that failed has the carry set and the DOS error code in AX.
bool failed(const DosRegs& regs) {
    return (regs.flags & CARRY_FLAG) != 0;
}

uint16_t error_of(const DosRegs& regs) {
    return failed(regs) ? regs.ax : 0;
}

// A disk call that meets a critical error has failed, whatever DOS returns:
// after a Fail DOS 3.0 and later say only "fail on int 24h", after an
// Ignore (DOS 2.x, in the data area) DOS pretends that the call worked, and
// after the routine returned straight to the program (DOS 2.x, elsewhere)
// the call gives what the routine left. It comes back with the carry set
// and the DOS error code of the critical error (13h for code 0 and so on),
// which names the cause.
DosRegs disk_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    dos_critical_error_seen = 0;
    DosRegs regs = dos_call(ax, bx, cx, dx);
    if (dos_critical_error_seen != 0) {
        regs.flags |= CARRY_FLAG;
        regs.ax = dos_critical_error(dos_critical_error_code);
    }
    return regs;
}

// A close or delete that a critical error failed is made once more: the
// error may have passed, and this call, being above 0Ch, finds DOS put
// right after a routine that returned straight to the program.
DosRegs disk_call_again_after_critical_error(uint16_t ax, uint16_t bx, uint16_t dx) {
    const DosRegs first = disk_call(ax, bx, 0, dx);
    return dos_critical_error_seen != 0 ? disk_call(ax, bx, 0, dx) : first;
}

// The linker script keeps room in the data segment for the disk buffer, the
// one block that allocate gives; it takes the buffer's size from here.
[[gnu::used]] void hand_buffer_size_to_linker() {
    asm volatile(".globl __disk_buffer_bytes\n\t"
                 ".set __disk_buffer_bytes, %c0" ::"i"(BUFFER_BYTES));
}

void write_error_text(const char* text) {
    platform().system->write_error(text, std::strlen(text));
}

// Ends the program as a fatal disk failure of the disk tests does, with a
// report of their form on the error stream: the heading "Kestobern
// (delete)" with the text of the system error, then what failed.
[[noreturn]] void end_with_file_kept(const char* path, const char* reason) {
    write_error_text("\r\n\r\n\r\nKestobern (delete): ");
    write_error_text(reason);
    write_error_text("\r\nUnable to delete file \"");
    write_error_text(path);
    write_error_text("\". Aborting.\r\n");
    platform().exit(2);
}

} // namespace

void install_critical_error_routine() {
    hook_vector(DOS_CRITICAL_ERROR_VECTOR, &dos_critical_error_routine);
}

// Drive 0 would be DOS's default drive, which is not what a number off the
// end of the alphabet means.
DriveSpace DosFiles::free_space(int drive) {
    if (drive < 1 || drive > LAST_DRIVE) return DriveSpace{NO_SUCH_DRIVE, 0, 0};
    const DosRegs regs = disk_call(ah_al(DOS_FREE_SPACE, 0), 0, 0, static_cast<uint16_t>(drive));
    // A drive whose disk cannot be read (none in it, say) has no space.
    if (dos_critical_error_seen != 0) return DriveSpace{NO_SUCH_DRIVE, 0, 0};
    return DriveSpace{regs.ax, regs.bx, regs.cx};
}

void DosFiles::set_verify(bool on) {
    dos_call(ah_al(DOS_SET_VERIFY, on ? 1 : 0));
}

// Every file call records its outcome (0 for success) and forgets the open's
// error, which only the create right after an open may use.
void DosFiles::record(uint16_t error) {
    last_error_ = error;
    open_error_ = 0;
}

int16_t DosFiles::open_file(const char* path) {
    const DosRegs regs = disk_call(ah_al(DOS_OPEN, READ_WRITE_ACCESS), 0, 0, offset_of(path));
    record(error_of(regs));
    open_error_ = last_error_;
    return failed(regs) ? NO_FILE : static_cast<int16_t>(regs.ax);
}

// A create after an open that found the name but could not open it (access
// denied, say) fails for the same reason, but DOS may give the create a
// vaguer code; the open's tells the operator what stands in the way.
int16_t DosFiles::create_file(const char* path) {
    const uint16_t open_error = open_error_;
    const DosRegs regs = disk_call(ah_al(DOS_CREATE, 0), 0, ORDINARY_FILE, offset_of(path));
    if (!failed(regs)) {
        record(0);
        return static_cast<int16_t>(regs.ax);
    }
    const bool open_found_it = open_error != 0 && open_error != FILE_NOT_FOUND;
    record(open_found_it ? open_error : regs.ax);
    return NO_FILE;
}

int32_t DosFiles::seek_file(int16_t handle, int32_t offset) {
    const uint32_t position = static_cast<uint32_t>(offset);
    const DosRegs regs = disk_call(ah_al(DOS_SEEK, SEEK_FROM_START), file_handle(handle),
                                   static_cast<uint16_t>(position >> 16), position & 0xFFFF);
    if (failed(regs)) {
        record(regs.ax);
        return -1;
    }
    record(0);
    return static_cast<int32_t>(uint32_t{regs.dx} << 16 | regs.ax);
}

int DosFiles::read_file(int16_t handle, void* buffer, int count) {
    const DosRegs regs = disk_call(ah_al(DOS_READ, 0), file_handle(handle),
                                   static_cast<uint16_t>(count), offset_of(buffer));
    if (failed(regs)) {
        record(regs.ax);
        return -1;
    }
    record(0);
    // DOS moves at most the count asked for, so an int holds what it moved.
    return static_cast<int>(regs.ax);
}

// A count of 0 would make DOS cut the file at the position; nothing is
// written, so nothing is asked of DOS.
int DosFiles::write_file(int16_t handle, const void* buffer, int count) {
    if (count <= 0) {
        record(0);
        return 0;
    }
    const DosRegs regs = disk_call(ah_al(DOS_WRITE, 0), file_handle(handle),
                                   static_cast<uint16_t>(count), offset_of(buffer));
    if (failed(regs)) {
        record(regs.ax);
        return -1;
    }
    if (regs.ax != static_cast<uint16_t>(count)) {
        record(DOS_DISK_FULL);
        return -1;
    }
    record(0);
    return count;
}

void DosFiles::close_file(int16_t handle) {
    record(error_of(
        disk_call_again_after_critical_error(ah_al(DOS_CLOSE, 0), file_handle(handle), 0)));
}

// The program deletes only its test file. One that a failing disk keeps must
// not be left behind by a run that goes on to end as if all had gone well:
// the program ends here, with code 2 as for the disk tests' other failures.
void DosFiles::delete_file(const char* path) {
    record(
        error_of(disk_call_again_after_critical_error(ah_al(DOS_DELETE, 0), 0, offset_of(path))));
    if (dos_critical_error_seen == 0) return;
    end_with_file_kept(path, dos_error_text(last_error_));
}

const char* DosFiles::system_error() {
    return last_error_ == 0 ? nullptr : dos_error_text(last_error_);
}

void* DosFiles::allocate(size_t bytes) {
    return dosrt::heap_allocate(bytes);
}

void DosFiles::release(void* block) {
    dosrt::heap_release(block);
}
