#include <cstdlib>

#include "test_snippet.h"

Snippet load_test_snippet() {
    const char* elf = std::getenv("QUORVALEN_SNIPPET_ELF");
    const char* registers_h = std::getenv("QUORVALEN_SNIPPET_REGISTERS");
    return load_snippet(elf ? elf : QUORVALEN_SNIPPET, registers_h ? registers_h : "");
}

Snippet& the_snippet() {
    static Snippet snippet = load_test_snippet();
    return snippet;
}
