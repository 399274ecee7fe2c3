# mark_run is copied into RAM and rewritten there: it sets the word at a0 to 1
# (the copy started) and returns the immediate of its third instruction.
    .set noreorder
    .text
    .globl mark_run
mark_run:
    addiu  $t0, $zero, 1
    sw     $t0, 0($a0)
    addiu  $v0, $zero, 1
    jr     $ra
    nop
    .globl mark_run_end
mark_run_end:

# call_enabling(a0, code, sr): calls code(a0) with SR = sr written in the
# call's delay slot, so an interrupt waiting for that SR becomes deliverable
# exactly as the call lands on the code's first instruction.
    .globl call_enabling
call_enabling:
    addiu  $sp, $sp, -8
    sw     $ra, 4($sp)
    jalr   $a1
    mtc0   $a2, $12
    lw     $ra, 4($sp)
    nop
    jr     $ra
    addiu  $sp, $sp, 8

# A(44h) FlushCache: the console needs it before new code runs.
    .globl flush_cache
flush_cache:
    addiu  $t2, $zero, 0xA0
    jr     $t2
    addiu  $t1, $zero, 0x44
