// The compiler's double operations that take their first operand in R8-R11
// and their second in R12-R15 (clang's convention for them), each moved
// into an ordinary call of its C++ function in soft_float_calls.cpp: the
// first operand in R12-R15, the second on the stack at 2(SP). The result
// comes back as the function leaves it, in R12-R15 (R12 for the
// comparison). R8-R10 are untouched, as these helpers must keep them.
#include "dos/runtime/function.inc"
#include "dos/toolchain/registers.h"

    .code16
    .arch i8086

    .macro ordinary_call name, callee
    function \name
    pushw R15_HOME               // the second operand, lowest word lowest
    pushw R14_HOME
    pushw R13_HOME
    pushw R12_HOME
    pushw R11_HOME               // the first, through the stack into
    pushw R10_HOME               // R12-R15 whichever their homes are
    pushw R9_HOME
    pushw R8_HOME
    popw R12_HOME
    popw R13_HOME
    popw R14_HOME
    popw R15_HOME
    call \callee
    addw $8, %sp
    ret
    .size \name, . - \name
    .endm

    ordinary_call __mspabi_addd, dos_double_add
    ordinary_call __mspabi_subd, dos_double_subtract
    ordinary_call __mspabi_mpyd, dos_double_multiply
    ordinary_call __mspabi_divd, dos_double_divide
    ordinary_call __mspabi_cmpd, dos_double_compare
