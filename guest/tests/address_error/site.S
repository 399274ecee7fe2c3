# Misaligned accesses, and an exception handler that records CAUSE, EPC and
# BadVaddr and resumes after the faulting instruction.
    .set noreorder
    .set noat
    .text
    .globl store_word
store_word:
    .globl ades_site
ades_site:
    sw    $a1, 0($a0)
    jr    $ra
    nop

    .globl store_half
store_half:
    .globl ades_half_site
ades_half_site:
    sh    $a1, 0($a0)
    jr    $ra
    nop

    .globl load_word
load_word:
    move  $v0, $zero
    .globl adel_site
adel_site:
    lw    $v0, 0($a0)
    jr    $ra
    nop

    .globl record_exception
record_exception:
    lui   $k1, %hi(exc_record)
    addiu $k1, $k1, %lo(exc_record)
    mfc0  $k0, $13
    nop
    sw    $k0, 0($k1)
    mfc0  $k0, $8
    nop
    sw    $k0, 8($k1)
    mfc0  $k0, $14
    nop
    sw    $k0, 4($k1)
    addiu $k0, $k0, 4
    jr    $k0
    rfe
