# SYSCALL 5 at a known address; returns 0x5A5A when execution went on after it.
    .set noreorder
    .text
    .globl do_syscall5
do_syscall5:
    li    $a0, 5
    li    $v0, 0
    .globl syscall5_site
syscall5_site:
    syscall 0
    jr    $ra
    ori   $v0, $v0, 0x5A5A
