# The partial-word instructions with the address in a0 and the register in a1.
    .set noreorder
    .text
    .globl t_lwl
t_lwl:
    move  $v0, $a1
    lwl   $v0, 0($a0)
    jr    $ra
    nop
    .globl t_lwr
t_lwr:
    move  $v0, $a1
    lwr   $v0, 0($a0)
    jr    $ra
    nop
    .globl t_swl
t_swl:
    jr    $ra
    swl   $a1, 0($a0)
    .globl t_swr
t_swr:
    jr    $ra
    swr   $a1, 0($a0)
# The usual unaligned-word idiom: lwl 3(p) then lwr 0(p), back to back.
    .globl t_unaligned_word
t_unaligned_word:
    lwl   $v0, 3($a0)
    lwr   $v0, 0($a0)
    jr    $ra
    nop
