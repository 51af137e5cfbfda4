// The screen part of every platform that keeps its screen in memory: the
// teletype output and the BIOS video operations over a VideoModel. The fake,
// the terminal and web platforms and the benchmarks' stand-ins all show this
// model; the DOS platform uses the BIOS itself.
#pragma once

#include "platform/platform.h"
#include "platform/video_model.h"

class ModelScreen : public ScreenPart {
  public:
    explicit ModelScreen(bool monochrome_display) { video_reset(video, monochrome_display); }

    void put_char(uint8_t c) override { video_tty(video, c); }
    void set_video_mode(uint8_t mode) override { video_set_mode(video, mode); }
    uint8_t get_video_mode() override { return video.mode; }
    // Only page 0 exists; showing it changes nothing.
    void set_active_page(uint8_t) override {}
    void set_cursor(uint8_t, uint8_t row, uint8_t col) override {
        video_set_cursor(video, row, col);
    }
    void get_cursor(uint8_t, uint8_t& row, uint8_t& col) override {
        row = video.cursor_row;
        col = video.cursor_col;
    }
    void scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) override {
        video_scroll_up(video, lines, attr, top, left, bottom, right);
    }
    void scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right) override {
        video_scroll_down(video, lines, attr, top, left, bottom, right);
    }
    void write_char_attr(uint8_t, uint8_t ch, uint8_t attr, uint16_t count) override {
        video_write_char_attr(video, ch, attr, count);
    }

    VideoModel video;
};
