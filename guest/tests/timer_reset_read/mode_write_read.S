# t_mode_write_read(a0 = root counter 2's count register): writes its mode
# register from the last word of a cache line and returns the count read by
# the first word of the next line.
    .set noreorder
    .text
    .align 4
    .globl t_mode_write_read
t_mode_write_read:
    nop
    nop
    nop
    sh    $zero, 4($a0)
    lhu   $v0, 0($a0)
    jr    $ra
    nop
