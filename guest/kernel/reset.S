# ROM-resident start-up: memory and cache control, the kernel copy to RAM, zeroed kernel
# data, then the kernel's C entry in RAM. When it returns the machine has
# nothing left to run: jumping to 0 ends the run.
    .set noreorder
    .set noat
    .section .text.reset, "ax"
    .globl _reset
_reset:
    lui   $t0, 0x1F80
    li    $t1, 0x0013243F
    sw    $t1, 0x1010($t0)        # BIOS ROM timing
    li    $t1, 0x00000B88
    sw    $t1, 0x1060($t0)        # RAM_SIZE: 2 MiB mirrored in an 8 MiB window
    lui   $t0, 0xFFFE
    li    $t1, 0x0001E988
    sw    $t1, 0x0130($t0)        # cache control: instruction cache and scratchpad on
    la    $sp, k_boot_stack_top    # the kernel's own stack: programs own the top of RAM
    la    $t0, __kernel_load
    la    $t1, __kernel_start
    la    $t2, __kernel_end
1:  lw    $t3, 0($t0)
    addiu $t0, $t0, 4
    sw    $t3, 0($t1)
    addiu $t1, $t1, 4
    bne   $t1, $t2, 1b
    nop
    la    $t1, __kbss_start
    la    $t2, __kbss_end
2:  beq   $t1, $t2, 3f
    nop
    sw    $zero, 0($t1)
    b     2b
    addiu $t1, $t1, 4
3:  la    $t0, kernel_main
    jalr  $t0
    nop
    jr    $zero
    nop

# Exceptions while SR.BEV is set land here; hand them to the RAM handler.
    .section .text.bevvec, "ax"
    .globl _bev_exception
_bev_exception:
    la    $k0, exception_entry
    jr    $k0
    nop

    .section .rodata.romid, "a"
    .globl rom_id
    .type rom_id, @object
rom_id:
    .asciz "Morvathen open kernel 1.0"
