/* The demo's code overlay: a PS-X EXE whose text runs at 0x80180000. The game
   reads the whole file to 0x8017F800, so the text lands in place after the
   2 KiB header. It has no data of its own to clear. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(overlay_crc32)
SECTIONS
{
  . = 0x80180000;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) *(.sdata .sdata.*) }
  /DISCARD/ : { *(.bss .bss.*) *(.sbss .sbss.*) *(COMMON) *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note*) }
}
