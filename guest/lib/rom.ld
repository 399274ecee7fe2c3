/* 512 KiB ROM image at 0xBFC00000 (uncached). Writable data lives in RAM at
   0x80008000 and is copied there by the start-up code from its ROM image. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_start)
MEMORY
{
  ROM (rx) : ORIGIN = 0xBFC00000, LENGTH = 512K
  RAM (rw) : ORIGIN = 0x80008000, LENGTH = 32K
}
SECTIONS
{
  .text : { KEEP(*(.text.start)) *(.text .text.*) } > ROM
  .rodata : { *(.rodata .rodata.*) } > ROM
  .data : { __data_start = .; *(.data .data.*) *(.sdata .sdata.*) . = ALIGN(4); __data_end = .; } > RAM AT > ROM
  __data_load = LOADADDR(.data);
  .bss (NOLOAD) : { __bss_start = .; *(.sbss .sbss.*) *(.bss .bss.*) *(COMMON) . = ALIGN(4); __bss_end = .; } > RAM
  _gp = __data_start + 0x7FF0;
  __psx_stack_base = 0x801FFF00;
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note*) }
}
