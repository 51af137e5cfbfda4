# What a PC's BIOS does at each tick of the timer (IRQ 0, 18.2 times a
# second) while the CPU tests run, written here in 8086 code so that the
# figures can count its clocks on each machine (dos-cycle-figures.sh): it
# counts the tick in the BIOS data area's 32-bit count at 40:6Ch, looks for
# midnight (1800B0h ticks), counts down the diskette motor's time-out at
# 40:40h, calls the user's tick routine (int 1Ch, an IRET unless a resident
# program hooks it) and ends the interrupt at the interrupt controller.
#
# The figures follow the common path only: it runs straight down from
# bios_tick to its IRET, and every rare way (a carry into the count's high
# word, midnight, the motor's time-out) jumps away from it. The figures do
# not run this code; they decode it and add up the clocks of that path.
    .code16
    .arch i8086
    .text
    .globl bios_tick, user_tick
    .set BIOS_DATA, 0x40
    .set TICKS_LOW, 0x6C
    .set TICKS_HIGH, 0x6E
    .set MIDNIGHT_FLAG, 0x70
    .set MOTOR_COUNT, 0x40
    .set MOTOR_STATUS, 0x3F
    .set DAY_TICKS_HIGH, 0x18
    .set DAY_TICKS_LOW, 0xB0
    .set DISKETTE_CONTROL, 0x3F2
    .set PIC_COMMAND, 0x20
    .set END_OF_INTERRUPT, 0x20

    .type bios_tick, @function
bios_tick:
    sti
    push %ds
    push %ax
    push %dx
    mov $BIOS_DATA, %ax
    mov %ax, %ds
    incw TICKS_LOW
    jz 1f
2:  cmpw $DAY_TICKS_HIGH, TICKS_HIGH
    je 3f
4:  decb MOTOR_COUNT
    jz 5f
6:  int $0x1C
    mov $END_OF_INTERRUPT, %al
    out %al, $PIC_COMMAND
    pop %dx
    pop %ax
    pop %ds
    iret
1:  incw TICKS_HIGH
    jmp 2b
3:  cmpw $DAY_TICKS_LOW, TICKS_LOW
    jne 4b
    movw $0, TICKS_LOW
    movw $0, TICKS_HIGH
    movb $1, MIDNIGHT_FLAG
    jmp 4b
5:  andb $0xF0, MOTOR_STATUS
    mov $0x0C, %al
    mov $DISKETTE_CONTROL, %dx
    out %al, %dx
    jmp 6b

    .type user_tick, @function
user_tick:
    iret
