# One instruction under test per function: a0, a1 in, v0 out; multiply and
# divide also store HI at a2.
    .set noreorder
    .set noat
    .text
.macro RR name, insn
    .globl \name
\name:
    \insn $v0, $a0, $a1
    jr    $ra
    nop
.endm
    RR t_slt, slt
    RR t_sltu, sltu
    RR t_nor, nor
    RR t_srav, srav
    RR t_srlv, srlv
    RR t_sllv, sllv

.macro MD name, insn
    .globl \name
\name:
    \insn $zero, $a0, $a1
    mflo  $v0
    mfhi  $v1
    jr    $ra
    sw    $v1, 0($a2)
.endm
    MD t_div, div
    MD t_divu, divu

    .globl t_mult
t_mult:
    mult  $a0, $a1
    mflo  $v0
    mfhi  $v1
    jr    $ra
    sw    $v1, 0($a2)
    .globl t_multu
t_multu:
    multu $a0, $a1
    mflo  $v0
    mfhi  $v1
    jr    $ra
    sw    $v1, 0($a2)

# Immediates: SLTI/SLTIU sign-extend (SLTIU then compares unsigned), ANDI/ORI/XORI zero-extend.
    .globl t_slti_m1
t_slti_m1:
    jr    $ra
    slti  $v0, $a0, -1
    .globl t_sltiu_ffff
t_sltiu_ffff:
    jr    $ra
    sltiu $v0, $a0, 0xFFFF
    .globl t_andi_8000
t_andi_8000:
    jr    $ra
    andi  $v0, $a0, 0x8000
    .globl t_xori_ffff
t_xori_ffff:
    jr    $ra
    xori  $v0, $a0, 0xFFFF
    .globl t_addiu_m8000
t_addiu_m8000:
    jr    $ra
    addiu $v0, $a0, -0x8000
    .globl t_lui_8000
t_lui_8000:
    jr    $ra
    lui   $v0, 0x8000
    .globl t_sra4
t_sra4:
    jr    $ra
    sra   $v0, $a0, 4
    .globl t_srl4
t_srl4:
    jr    $ra
    srl   $v0, $a0, 4

# HI/LO written by MTHI/MTLO read back by MFHI/MFLO.
    .globl t_hilo
t_hilo:
    mthi  $a0
    mtlo  $a1
    mfhi  $v0
    mflo  $v1
    jr    $ra
    xor   $v0, $v0, $v1

# Conditional branches on a0: v0 bit set per taken branch (BLEZ 1, BGTZ 2, BLTZ 4, BGEZ 8).
    .globl t_branches
t_branches:
    move  $v0, $zero
    blez  $a0, 1f
    nop
    b     2f
    nop
1:  ori   $v0, $v0, 1
2:  bgtz  $a0, 3f
    nop
    b     4f
    nop
3:  ori   $v0, $v0, 2
4:  bltz  $a0, 5f
    nop
    b     6f
    nop
5:  ori   $v0, $v0, 4
6:  bgez  $a0, 7f
    nop
    jr    $ra
    nop
7:  jr    $ra
    ori   $v0, $v0, 8

# CAUSE: only the software-interrupt bits 8-9 take a write. Returns what reads
# back after writing a0, then clears them again.
    .globl t_cause_write
t_cause_write:
    mtc0  $a0, $13
    nop
    mfc0  $v0, $13
    nop
    mtc0  $zero, $13
    jr    $ra
    andi  $v0, $v0, 0x3FF
