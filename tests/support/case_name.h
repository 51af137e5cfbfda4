// Test names for tables of cases, made from each case's description: gtest
// takes letters, digits and underscores only.
#pragma once

#include <cctype>
#include <string>

inline std::string case_name(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}
