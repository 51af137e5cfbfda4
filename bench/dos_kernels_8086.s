# The three CPU kernels written by hand in 8086 code, as the ideal that the
# translated C++ is measured against (dos-cycle-figures.sh). They do the
# kernels' whole work as the C++ does: fib recursive with both of its calls,
# the fill storing single bytes into a local 8,190-byte buffer, the sieve
# setting, testing and clearing its 8,191 local flags one byte at a time;
# no block instruction, no unrolling. Registers are chosen for the loops,
# as a programmer of the 8086 would.
#
# A .COM program (linked at 100h): it calls each kernel once and leaves what
# it computed where the benchmark checks it: fib(24) in fib_result, the
# fill's and the sieve's arrays at fill_buffer_at and sieve_flags_at (the
# sieve's lie below the fill's, so that both stay readable), and the count
# of primes in sieve_count. These words lie between results and results_end,
# which scan_8086 reads as data.
    .code16
    .arch i8086
    .text
    .globl start
start:
    call fib_kernel
    call fill_kernel
    sub $SIEVE_SIZE + 2, %sp     # below the fill's bytes
    call sieve_kernel
    add $SIEVE_SIZE + 2, %sp
    mov $0x4C00, %ax
    int $0x21

    .set FIB_ARGUMENT, 24
    .set FILL_BYTES, 8190
    .set SIEVE_SIZE, 8190        # the last flag's index

    .type fib_kernel, @function
fib_kernel:
    mov $FIB_ARGUMENT, %ax
    call fib
    mov %ax, fib_result
    ret

# fib(n): n in AX, the result in AX; BX is lost.
    .type fib, @function
fib:
    cmp $2, %ax
    jle 1f
    dec %ax
    push %ax                     # n - 1
    call fib
    pop %bx
    dec %bx                      # n - 2
    push %ax                     # fib(n - 1)
    mov %bx, %ax
    call fib
    pop %bx
    add %bx, %ax                 # wraps modulo 2^16
    ret
1:  mov $1, %ax
    ret

    .type fill_kernel, @function
fill_kernel:
    sub $FILL_BYTES, %sp
    mov %sp, %bx
    mov %bx, fill_buffer_at
    mov $0x20, %al
    mov $FILL_BYTES, %cx
2:  mov %al, (%bx)
    inc %bx
    loop 2b
    add $FILL_BYTES, %sp
    ret

# Flag i stands for the odd number 2i + 3. BX the flags, SI i, DI k, AX the
# prime, CX the last index, DL a zero, BP the count.
    .type sieve_kernel, @function
sieve_kernel:
    push %bp
    sub $SIEVE_SIZE + 2, %sp     # 8,191 flags, and a byte to keep SP even
    mov %sp, %bx
    mov %bx, sieve_flags_at
    mov $1, %al
    mov $SIEVE_SIZE + 1, %cx
3:  mov %al, (%bx)
    inc %bx
    loop 3b
    mov %sp, %bx
    mov $SIEVE_SIZE, %cx
    xor %dl, %dl
    xor %bp, %bp
    xor %si, %si
4:  cmpb $0, (%bx,%si)
    je 6f
    mov %si, %ax
    add %ax, %ax
    add $3, %ax                  # prime = i + i + 3
    mov %si, %di
    add %ax, %di                 # k = i + prime
    cmp %cx, %di
    ja 5f
7:  mov %dl, (%bx,%di)
    add %ax, %di
    cmp %cx, %di
    jbe 7b
5:  inc %bp
6:  inc %si
    cmp %cx, %si
    jbe 4b
    mov %bp, sieve_count
    add $SIEVE_SIZE + 2, %sp
    pop %bp
    ret

    .globl fib_result, fill_buffer_at, sieve_flags_at, sieve_count
results:
fib_result:
    .word 0
fill_buffer_at:
    .word 0
sieve_flags_at:
    .word 0
sieve_count:
    .word 0
results_end:
