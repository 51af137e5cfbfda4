// The part of a platform that is the same whatever shows the screen: the
// BIOS video operations and teletype output over a VideoModel, and DOS-style
// buffered line input over read_key and put_char. The fake and the terminal
// platform both derive from it.
#pragma once

#include "console/platform.h"
#include "console/video_model.h"

class ScreenPlatform : public Platform {
  public:
    explicit ScreenPlatform(bool monochrome_display) { video_reset(video_, monochrome_display); }

    void put_char(uint8_t c) override { video_tty(video_, c); }
    int read_line(char* line, int room) override;

    void set_video_mode(uint8_t mode) override { video_set_mode(video_, mode); }
    uint8_t get_video_mode() override { return video_.mode; }
    // Only page 0 exists; showing it changes nothing.
    void set_active_page(uint8_t) override {}
    void set_cursor(uint8_t, uint8_t row, uint8_t col) override {
        video_set_cursor(video_, row, col);
    }
    void get_cursor(uint8_t, uint8_t& row, uint8_t& col) override {
        row = video_.cursor_row;
        col = video_.cursor_col;
    }
    void scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) override {
        video_scroll_up(video_, lines, attr, top, left, bottom, right);
    }
    void scroll_down(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right) override {
        video_scroll_down(video_, lines, attr, top, left, bottom, right);
    }
    void write_char_attr(uint8_t, uint8_t ch, uint8_t attr, uint16_t count) override {
        video_write_char_attr(video_, ch, attr, count);
    }

    const VideoModel& video() const { return video_; }

  protected:
    VideoModel video_;
};
