# Calls into the kernel's function tables: jump to 0xA0/0xB0/0xC0 with the
# function number in t1; arguments and result follow the C calling convention.
# System calls put their number in a0 and execute SYSCALL.
#include "bios_call.inc"

    BIOS_CALL bios_printf, 0xA0, 0x3F
    BIOS_CALL bios_putchar, 0xB0, 0x3D
    BIOS_CALL bios_puts, 0xB0, 0x3F
    BIOS_CALL bios_deliver_event, 0xB0, 0x07
    BIOS_CALL bios_open_event, 0xB0, 0x08
    BIOS_CALL bios_close_event, 0xB0, 0x09
    BIOS_CALL bios_wait_event, 0xB0, 0x0A
    BIOS_CALL bios_test_event, 0xB0, 0x0B
    BIOS_CALL bios_enable_event, 0xB0, 0x0C
    BIOS_CALL bios_disable_event, 0xB0, 0x0D
    BIOS_CALL bios_undeliver_event, 0xB0, 0x20
    BIOS_CALL bios_open_thread, 0xB0, 0x0E
    BIOS_CALL bios_close_thread, 0xB0, 0x0F
    BIOS_CALL bios_change_thread, 0xB0, 0x10
    BIOS_CALL bios_sys_enq_int_rp, 0xC0, 0x02
    BIOS_CALL bios_sys_deq_int_rp, 0xC0, 0x03
    BIOS_CALL bios_change_clear_rcnt, 0xC0, 0x0A
    BIOS_CALL bios_open, 0xB0, 0x32
    BIOS_CALL bios_lseek, 0xB0, 0x33
    BIOS_CALL bios_read, 0xB0, 0x34
    BIOS_CALL bios_close, 0xB0, 0x36
    BIOS_CALL bios_firstfile, 0xB0, 0x42

    .globl bios_enter_critical_section
bios_enter_critical_section:
    li    $a0, 1
    syscall 0
    jr    $ra
    nop

    .globl bios_exit_critical_section
bios_exit_critical_section:
    li    $a0, 2
    syscall 0
    jr    $ra
    nop
