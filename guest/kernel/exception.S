# Kernel entry points that must control every register: the exception entry,
# the A0/B0/C0 call dispatchers and ChangeThread. They run from the RAM copy.
    .set noreorder
    .set noat
    .text

#define TCB_R(n) (8 + 4 * (n))

# Entered through the vector at 0x80 (k0 free). Saves the interrupted context
# into the current thread's TCB, runs the C handler on the kernel stack, then
# resumes whatever thread is current at the TCB's resume address.
    .globl exception_entry
exception_entry:
    lw    $k0, 0x108($zero)
    nop
    lw    $k0, 0($k0)
    nop
    sw    $1, TCB_R(1)($k0)
    sw    $2, TCB_R(2)($k0)
    sw    $3, TCB_R(3)($k0)
    sw    $4, TCB_R(4)($k0)
    sw    $5, TCB_R(5)($k0)
    sw    $6, TCB_R(6)($k0)
    sw    $7, TCB_R(7)($k0)
    sw    $8, TCB_R(8)($k0)
    sw    $9, TCB_R(9)($k0)
    sw    $10, TCB_R(10)($k0)
    sw    $11, TCB_R(11)($k0)
    sw    $12, TCB_R(12)($k0)
    sw    $13, TCB_R(13)($k0)
    sw    $14, TCB_R(14)($k0)
    sw    $15, TCB_R(15)($k0)
    sw    $16, TCB_R(16)($k0)
    sw    $17, TCB_R(17)($k0)
    sw    $18, TCB_R(18)($k0)
    sw    $19, TCB_R(19)($k0)
    sw    $20, TCB_R(20)($k0)
    sw    $21, TCB_R(21)($k0)
    sw    $22, TCB_R(22)($k0)
    sw    $23, TCB_R(23)($k0)
    sw    $24, TCB_R(24)($k0)
    sw    $25, TCB_R(25)($k0)
    sw    $27, TCB_R(27)($k0)
    sw    $28, TCB_R(28)($k0)
    sw    $29, TCB_R(29)($k0)
    sw    $30, TCB_R(30)($k0)
    sw    $31, TCB_R(31)($k0)
    mfhi  $t0
    mflo  $t1
    sw    $t0, 0x8C($k0)
    sw    $t1, 0x90($k0)
    mfc0  $t0, $14
    mfc0  $t1, $12
    mfc0  $t2, $13
    sw    $t0, 0x88($k0)
    sw    $t1, 0x94($k0)
    sw    $t2, 0x98($k0)
    la    $sp, k_exception_stack_top
    la    $t0, kernel_exception
    jalr  $t0
    move  $a0, $k0
    # fall into the context restore

# ReturnFromException, B(17h): resume the current thread from its TCB.
    .globl k_return_from_exception
k_return_from_exception:
    lw    $k0, 0x108($zero)
    nop
    lw    $k0, 0($k0)
    nop
    lw    $t0, 0x8C($k0)
    lw    $t1, 0x90($k0)
    mthi  $t0
    mtlo  $t1
    lw    $1, TCB_R(1)($k0)
    lw    $2, TCB_R(2)($k0)
    lw    $3, TCB_R(3)($k0)
    lw    $4, TCB_R(4)($k0)
    lw    $5, TCB_R(5)($k0)
    lw    $6, TCB_R(6)($k0)
    lw    $7, TCB_R(7)($k0)
    lw    $8, TCB_R(8)($k0)
    lw    $9, TCB_R(9)($k0)
    lw    $10, TCB_R(10)($k0)
    lw    $11, TCB_R(11)($k0)
    lw    $12, TCB_R(12)($k0)
    lw    $13, TCB_R(13)($k0)
    lw    $14, TCB_R(14)($k0)
    lw    $15, TCB_R(15)($k0)
    lw    $16, TCB_R(16)($k0)
    lw    $17, TCB_R(17)($k0)
    lw    $18, TCB_R(18)($k0)
    lw    $19, TCB_R(19)($k0)
    lw    $20, TCB_R(20)($k0)
    lw    $21, TCB_R(21)($k0)
    lw    $22, TCB_R(22)($k0)
    lw    $23, TCB_R(23)($k0)
    lw    $24, TCB_R(24)($k0)
    lw    $25, TCB_R(25)($k0)
    lw    $28, TCB_R(28)($k0)
    lw    $29, TCB_R(29)($k0)
    lw    $30, TCB_R(30)($k0)
    lw    $31, TCB_R(31)($k0)
    lw    $k1, 0x94($k0)
    nop
    mtc0  $k1, $12
    lw    $k1, TCB_R(27)($k0)
    lw    $k0, 0x88($k0)
    nop
    jr    $k0
    rfe

# A(nn), B(nn), C(nn): t1 = function number; arguments and ra untouched.
    .globl a0_dispatch
a0_dispatch:
    sltiu $t0, $t1, 0xC0
    beq   $t0, $zero, no_function
    sll   $t0, $t1, 2
    lw    $t0, 0x200($t0)
    nop
    jr    $t0
    nop

    .globl b0_dispatch
b0_dispatch:
    sltiu $t0, $t1, 0x60
    beq   $t0, $zero, no_function
    sll   $t0, $t1, 2
    la    $t2, k_b0_table
    addu  $t0, $t0, $t2
    lw    $t0, 0($t0)
    nop
    jr    $t0
    nop

    .globl c0_dispatch
c0_dispatch:
    sltiu $t0, $t1, 0x20
    beq   $t0, $zero, no_function
    sll   $t0, $t1, 2
    la    $t2, k_c0_table
    addu  $t0, $t0, $t2
    lw    $t0, 0($t0)
    nop
    jr    $t0
    nop

no_function:
    jr    $ra
    move  $v0, $zero

# ChangeTh, B(10h): a0 = thread handle. The old thread later resumes at our
# caller's return address with v0 = 1.
    .globl k_change_thread
k_change_thread:
    andi  $a0, $a0, 0xFFFF
    sltiu $t0, $a0, 4
    beq   $t0, $zero, no_function
    sll   $t0, $a0, 6
    sll   $t1, $a0, 7
    addu  $t0, $t0, $t1
    lw    $a1, 0x110($zero)
    nop
    addu  $a1, $a1, $t0
    li    $v0, 1
    li    $a0, 3
    syscall 0
    jr    $ra
    li    $v0, 1

# An event handler called by DeliverEvent. The handler returns to
# deliver_event_ret, the address a native DeliverEvent also hands it.
    .globl k_event_call
k_event_call:
    addiu $sp, $sp, -8
    sw    $ra, 4($sp)
    jalr  $a0
    nop
    .globl deliver_event_ret
deliver_event_ret:
    lw    $ra, 4($sp)
    addiu $sp, $sp, 8
    jr    $ra
    nop

    .bss
    .align 3
k_exception_stack:
    .space 0x1000
    .globl k_exception_stack_top
k_exception_stack_top:
k_boot_stack:
    .space 0x1000
    .globl k_boot_stack_top
k_boot_stack_top:

    .text
# Exec, A(43h): a0 = header from its offset 10h on, a1/a2 = the program's
# arguments. Clears the BSS, sets sp/fp (when the header names a stack) and gp,
# calls the entry and returns 1 with the caller's registers back.
    .globl k_exec
k_exec:
    sw    $ra, 0x28($a0)
    sw    $sp, 0x2C($a0)
    sw    $fp, 0x30($a0)
    sw    $gp, 0x34($a0)
    sw    $s0, 0x38($a0)
    move  $s0, $a0
    lw    $t0, 0x18($a0)
    lw    $t1, 0x1C($a0)
    nop
    beq   $t1, $zero, 2f
    addu  $t1, $t0, $t1
1:  sw    $zero, 0($t0)
    addiu $t0, $t0, 4
    bne   $t0, $t1, 1b
    nop
2:  lw    $t0, 0x20($s0)
    lw    $t1, 0x24($s0)
    nop
    beq   $t0, $zero, 3f
    addu  $t0, $t0, $t1
    move  $sp, $t0
    move  $fp, $t0
3:  lw    $gp, 4($s0)
    lw    $t0, 0($s0)
    move  $a0, $a1
    move  $a1, $a2
    jalr  $t0
    nop
    move  $a0, $s0
    lw    $ra, 0x28($a0)
    lw    $sp, 0x2C($a0)
    lw    $fp, 0x30($a0)
    lw    $gp, 0x34($a0)
    lw    $s0, 0x38($a0)
    jr    $ra
    li    $v0, 1
