// Small helpers that many tests share: names for tables of cases, and
// counts over recorded text.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/key_codes.h"

// Test names for tables of cases, made from each case's description: gtest
// takes letters, digits and underscores only, so every other run of
// characters becomes one underscore.
inline std::string case_name(std::string_view description) {
    std::string name;
    for (char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    if (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// The name generator of a table whose cases print readably (a PrintTo of
// their own): the printed case as a test name, so that a name says which
// case it is and is the same in every build. gtest stops on two cases of
// one table with the same name.
template <class Case> std::string readable_name(const testing::TestParamInfo<Case>& info) {
    std::string name = case_name(testing::PrintToString(info.param));
    return name.empty() ? "case_" + std::to_string(info.index) : name;
}

// The name generator of a table of byte values (data bytes, key codes):
// each by its value in hex, as in code_3Bh.
inline std::string byte_name(const testing::TestParamInfo<uint8_t>& info) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("code_") + digits[info.param >> 4] + digits[info.param & 0xF] + 'h';
}

// How often part occurs in text, overlapping occurrences included.
inline int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Progress blocks in console text. With a start mark, only those written
// after the mark's first occurrence count (none when it never occurs), so
// that the banner's blocks before it are left out.
inline int blocks_in(const std::string& text, const std::string& start_mark = "") {
    size_t start = text.find(start_mark);
    if (start == std::string::npos) return 0;
    return count_of(text.substr(start), std::string(1, static_cast<char>(FULL_BLOCK)));
}
