# LW from an address two bytes past a word boundary.
    .set noreorder
    .text
    .globl do_misaligned_load
do_misaligned_load:
    li    $a0, 0x80100000
    .globl misaligned_site
misaligned_site:
    lw    $v0, 2($a0)
    jr    $ra
    nop
    .globl unaligned_ok
# LWR/LWL at the same address never trap.
unaligned_ok:
    li    $a0, 0x80100000
    lwr   $v0, 2($a0)
    lwl   $v0, 5($a0)
    jr    $ra
    nop
