// Small helpers that many tests share: names for tables of cases, and
// counts over recorded text.
#pragma once

#include <cctype>
#include <string>

#include "console/key_codes.h"

// Test names for tables of cases, made from each case's description: gtest
// takes letters, digits and underscores only.
inline std::string case_name(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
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
