# Code the test rewrites or copies. patch_me returns the immediate of its
# first instruction; sum_down is position independent (a0 + (a0 - 1) + ... + 1)
# and is copied word by word into RAM the program never loaded code into.
    .set noreorder
    .text
    .globl patch_me
patch_me:
    addiu  $v0, $zero, 1
    jr     $ra
    nop

    .globl sum_down
sum_down:
    move   $v0, $zero
1:  addu   $v0, $v0, $a0
    addiu  $a0, $a0, -1
    bne    $a0, $zero, 1b
    nop
    jr     $ra
    nop
    .globl sum_down_end
sum_down_end:

# A(44h) FlushCache: the console needs it before new code runs.
    .globl flush_cache
flush_cache:
    addiu  $t2, $zero, 0xA0
    jr     $t2
    addiu  $t1, $zero, 0x44
