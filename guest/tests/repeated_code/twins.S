# Two copies of the same code at different addresses. Each returns the link
# address its BGEZAL left in ra, which is the copy's own label: a shared body
# must still produce each copy's own addresses.
    .set noreorder
    .text
.macro TWIN name
    .globl \name
\name:
    move   $t0, $ra
    bgezal $zero, 1f
    nop
    .globl \name\()_link
\name\()_link:
1:  move   $v0, $ra
    addiu  $t1, $zero, 3
2:  addiu  $t1, $t1, -1
    bne    $t1, $zero, 2b
    addiu  $v0, $v0, 0
    jr     $t0
    move   $ra, $t0
.endm
    TWIN twin_a
    TWIN twin_b
