/* Our kernel ROM: reset code runs from ROM at 0xBFC00000; the kernel proper is
   stored at ROM offset 0x10000 and copied by the reset code to RAM 0x500, where
   it runs at 0x80000500. Its zero-filled data follows the copy in RAM. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_reset)
MEMORY
{
  ROM (rx) : ORIGIN = 0xBFC00000, LENGTH = 512K
  KRAM (rwx) : ORIGIN = 0x80000500, LENGTH = 0xFB00
}
SECTIONS
{
  .rom : {
    KEEP(*(.text.reset))
    . = 0x100;
    KEEP(*(.rodata.romid))
    . = 0x180;
    KEEP(*(.text.bevvec))
    *(.text.rom)
  } > ROM
  .ktext 0x80000500 : AT(0xBFC10000) {
    __kernel_start = .;
    *(.text .text.*)
  } > KRAM
  .kdata : AT(LOADADDR(.ktext) + SIZEOF(.ktext)) {
    *(.rodata .rodata.*)
    *(.data .data.*) *(.sdata .sdata.*)
    . = ALIGN(16);
    __kernel_end = .;
  } > KRAM
  __kernel_load = LOADADDR(.ktext);
  .kbss (NOLOAD) : {
    __kbss_start = .;
    *(.sbss .sbss.*) *(.bss .bss.*) *(COMMON)
    . = ALIGN(4);
    __kbss_end = .;
  } > KRAM
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note*) }
}
