#include "fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/key_codes.h"
#include "platform/line_input.h"

namespace {
constexpr int32_t DAY_MS = 86400000;
constexpr long DEAD_WAIT_LIMIT = 100000;
constexpr size_t BLOCK_ALIGNMENT = 4096;
} // namespace

FakePlatform::FakePlatform(bool monochrome_display)
    : seam{&screen_, this, this, this}, screen_(monochrome_display, console),
      video_(screen_.video) {}

FakePlatform::~FakePlatform() = default;

void FakePlatform::key(int code) {
    script_.push_back(Entry{Entry::Keys, {code}});
}

void FakePlatform::keys(const std::string& text) {
    for (unsigned char c : text) key(c);
}

void FakePlatform::function_key(uint8_t scan) {
    script_.push_back(Entry{Entry::Keys, {0, scan}});
}

void FakePlatform::type_ahead(const std::vector<int>& codes) {
    script_.push_back(Entry{Entry::TypeAhead, codes});
}

void FakePlatform::break_key() {
    script_.push_back(Entry{Entry::Break, {}});
}
void FakePlatform::break_ahead(int nth_query) {
    script_.push_back(Entry{Entry::BreakAhead, {nth_query}});
}

void FakePlatform::break_at_poll(long n) {
    break_poll_ = polls_ + n;
}

void FakePlatform::deliver_break() {
    break_latch_deliver(break_latch_);
}

void FakePlatform::arrive(const Entry& e) {
    if (e.kind == Entry::Break || e.kind == Entry::BreakAhead)
        deliver_break();
    else
        queue_.insert(queue_.end(), e.codes.begin(), e.codes.end());
}

void FakePlatform::arrive_next_wait_entry() {
    if (script_.empty()) {
        input_exhausted();
        return;
    }
    Entry e = script_.front();
    script_.pop_front();
    arrive(e);
}

void FakePlatform::run_type_ahead() {
    while (!script_.empty() && script_.front().kind == Entry::TypeAhead) {
        Entry e = script_.front();
        script_.pop_front();
        arrive(e);
    }
}

void FakePlatform::input_exhausted() {
    if (!dead_input_) {
        dead_input_ = true;
        input_ended = true;
        screen_at_input_end = video_;
        deliver_break();
    }
    if (++dead_waits_ > DEAD_WAIT_LIMIT)
        throw std::runtime_error("the program keeps waiting on a dead input");
}

bool FakePlatform::key_waiting() {
    ++polls_;
    if (on_poll) on_poll(polls_);
    if (break_poll_ != 0 && polls_ == break_poll_) deliver_break();
    run_type_ahead();
    if (queue_.empty() && !script_.empty() && script_.front().kind == Entry::BreakAhead &&
        --script_.front().codes[0] <= 0) {
        script_.pop_front();
        deliver_break();
    }
    while (!queue_.empty() && queue_.front() == KEY_CTRL_C) {
        queue_.pop_front();
        deliver_break();
    }
    return !queue_.empty() || dead_input_;
}

void FakePlatform::idle() {
    ++idles_;
    if (queue_.empty()) arrive_next_wait_entry();
}

int FakePlatform::read_key() {
    while (queue_.empty() && !dead_input_) arrive_next_wait_entry();
    if (queue_.empty()) {
        input_exhausted();
        return 0x03;
    }
    int code = queue_.front();
    queue_.pop_front();
    return code;
}

int FakePlatform::read_line(char* line, int room) {
    if (lines.empty()) return edit_line(*this, screen_, line, room);
    std::string given = lines.front();
    lines.pop_front();
    int length = static_cast<int>(std::min<size_t>(given.size(), static_cast<size_t>(room - 1)));
    for (int i = 0; i < length; ++i) {
        line[i] = given[static_cast<size_t>(i)];
        if (static_cast<uint8_t>(line[i]) >= 0x20) screen_.put_char(static_cast<uint8_t>(line[i]));
    }
    line[length] = '\0';
    screen_.put_char(CARRIAGE_RETURN);
    screen_.put_char(LINE_FEED);
    return length;
}

void FakePlatform::write_error(const char* bytes, size_t count) {
    errors.append(bytes, count);
    if (!errors_on_screen) return;
    for (size_t i = 0; i < count; ++i) video_tty(video_, static_cast<uint8_t>(bytes[i]));
}

void FakePlatform::clock_readings(const std::vector<int32_t>& ms) {
    clock_.insert(clock_.end(), ms.begin(), ms.end());
}

ClockReading FakePlatform::read_clock() {
    ++clock_reads_;
    int32_t ms;
    if (!clock_.empty()) {
        ms = clock_.front();
        clock_.pop_front();
    } else {
        ms = (last_clock_ + 10) % DAY_MS;
    }
    last_clock_ = ms;
    ClockReading r;
    r.hour = static_cast<uint8_t>(ms / 3600000);
    r.minute = static_cast<uint8_t>(ms / 60000 % 60);
    r.second = static_cast<uint8_t>(ms / 1000 % 60);
    r.hundredths = static_cast<uint8_t>(ms / 10 % 100);
    return r;
}

void FakePlatform::set_drive_space(char letter, DriveSpace space) {
    drives_[letter - 'A' + 1] = space;
}

DriveSpace FakePlatform::free_space(int drive) {
    auto it = drives_.find(drive);
    if (it == drives_.end()) return DriveSpace{NO_SUCH_DRIVE, 0, 0};
    return it->second;
}

FakePlatform::OpenFile* FakePlatform::file(int16_t handle) {
    auto it = open_files_.find(handle);
    return it == open_files_.end() ? nullptr : &it->second;
}

int16_t FakePlatform::open_file(const char* path) {
    if (fail_open || files.count(path) == 0) {
        system_error_ = open_error;
        return NO_FILE;
    }
    system_error_ = nullptr;
    int16_t handle = next_handle_++;
    open_files_[handle] = OpenFile{path, 0};
    return handle;
}

int16_t FakePlatform::create_file(const char* path) {
    if (fail_create) {
        system_error_ = create_error;
        return NO_FILE;
    }
    system_error_ = nullptr;
    files[path].clear();
    int16_t handle = next_handle_++;
    open_files_[handle] = OpenFile{path, 0};
    return handle;
}

int32_t FakePlatform::seek_file(int16_t handle, int32_t offset) {
    ++seeks_;
    transfers.push_back(Transfer{'s', offset, 0, clock_reads_});
    OpenFile* f = file(handle);
    if (f == nullptr || offset < 0) {
        system_error_ = f == nullptr ? "Bad file descriptor" : "Invalid argument";
        return -1;
    }
    system_error_ = nullptr;
    if (seeks_ == bad_seek_call) {
        system_error_ = bad_seek_error;
        return bad_seek_result;
    }
    f->position = offset;
    return offset;
}

int FakePlatform::read_file(int16_t handle, void* buffer, int count) {
    ++reads_;
    OpenFile* f = file(handle);
    if (f == nullptr) {
        system_error_ = "Bad file descriptor";
        return -1;
    }
    transfers.push_back(Transfer{'r', f->position, count, clock_reads_});
    system_error_ = nullptr;
    const std::vector<uint8_t>& data = files[f->path];
    long available = std::max(0L, static_cast<long>(data.size()) - f->position);
    long n = std::min<long>(count, available);
    if (reads_ == short_read_call) n = std::min<long>(n, short_read_count);
    std::memcpy(buffer, data.data() + f->position, static_cast<size_t>(n));
    f->position += static_cast<int32_t>(n);
    return static_cast<int>(n);
}

long FakePlatform::device_bytes_used() const {
    long used = 0;
    for (const auto& [path, data] : files) used += static_cast<long>(data.size());
    return used;
}

int FakePlatform::write_file(int16_t handle, const void* buffer, int count) {
    OpenFile* f = file(handle);
    if (f == nullptr) {
        system_error_ = "Bad file descriptor";
        return -1;
    }
    transfers.push_back(Transfer{'w', f->position, count, clock_reads_});
    std::vector<uint8_t>& data = files[f->path];
    long end = static_cast<long>(f->position) + count;
    long growth = std::max(0L, end - static_cast<long>(data.size()));
    bool full = false;
    if (device_capacity >= 0 && device_bytes_used() + growth > device_capacity) {
        long room = std::max(0L, device_capacity - device_bytes_used());
        end = std::min(end, static_cast<long>(data.size()) + room);
        full = true;
    }
    long n = std::max(0L, end - f->position);
    if (static_cast<long>(data.size()) < f->position + n)
        data.resize(static_cast<size_t>(f->position + n));
    std::memcpy(data.data() + f->position, buffer, static_cast<size_t>(n));
    f->position += static_cast<int32_t>(n);
    if (full) {
        system_error_ = "No space left on device";
        return -1;
    }
    system_error_ = nullptr;
    return count;
}

void FakePlatform::close_file(int16_t handle) {
    open_files_.erase(handle);
}

void FakePlatform::delete_file(const char* path) {
    files.erase(path);
}

void* FakePlatform::allocate(size_t bytes) {
    if (fail_allocation) return nullptr;
    size_t rounded = (bytes + BLOCK_ALIGNMENT - 1) / BLOCK_ALIGNMENT * BLOCK_ALIGNMENT;
    void* block = std::aligned_alloc(BLOCK_ALIGNMENT, rounded);
    if (block != nullptr) ++allocations_outstanding_;
    return block;
}

void FakePlatform::release(void* block) {
    if (block == nullptr) return;
    --allocations_outstanding_;
    std::free(block);
}

void FakePlatform::exit(int code) {
    throw FakeExit{code};
}

std::string FakePlatform::row_text(int row) const {
    std::string text;
    for (int c = 0; c < SCREEN_COLS; ++c) text += static_cast<char>(video_.cells[row][c].ch);
    return text;
}

uint8_t FakePlatform::attr_at(int row, int col) const {
    return video_.cells[row][col].attr;
}

uint8_t FakePlatform::char_at(int row, int col) const {
    return video_.cells[row][col].ch;
}

std::string FakePlatform::screen_text(int first, int last) const {
    std::string text;
    for (int r = first; r <= last; ++r) {
        std::string line = row_text(r);
        line.erase(line.find_last_not_of(' ') + 1);
        if (r > first) text += '\n';
        text += line;
    }
    return text;
}

int FakePlatform::count_char(uint8_t ch) const {
    int n = 0;
    for (const auto& row : video_.cells)
        for (const Cell& cell : row) n += cell.ch == ch;
    return n;
}
