#include "helper_cases.h"

Snippet& the_snippet() {
    static Snippet snippet = load_snippet(QUORVALEN_SNIPPET);
    return snippet;
}
