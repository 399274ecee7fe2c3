# BREAK with the 20-bit code 0x12345 (bits 6..25 of the word).
    .set noreorder
    .text
    .globl do_break
do_break:
    .globl break_site
break_site:
    .word (0x12345 << 6) | 0x0D
    jr    $ra
    nop
