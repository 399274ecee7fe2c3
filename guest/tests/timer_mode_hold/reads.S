# Counter 2's count read right after a write of its mode, through the
# uncached window: the store, then the load with 0, 2 or 4 instructions
# between them.
    .set noreorder
    .text
.macro READ_AFTER_MODE name, gap
    .globl \name
\name:
    lui   $t0, 0xBF80
    sw    $a0, 0x1124($t0)
    .rept \gap
    nop
    .endr
    lhu   $v0, 0x1120($t0)
    jr    $ra
    nop
.endm
    READ_AFTER_MODE read_after_mode, 0
    READ_AFTER_MODE read_after_mode_gap2, 2
    READ_AFTER_MODE read_after_mode_gap4, 4
