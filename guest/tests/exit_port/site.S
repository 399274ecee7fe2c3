# The C library's exit: the code as a half-word to the exit port, then break.
    .set noreorder
    .text
    .globl exit_through_port
exit_through_port:
    lui   $t0, 0x1F80
    .globl exit_site
exit_site:
    sh    $a0, 0x2082($t0)
    break 0
    jr    $ra
    nop
