/* The benchmark's overlay: text at 0x80180000, no data. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(bench_tiny)
SECTIONS
{
  . = 0x80180000;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  /DISCARD/ : { *(.data .data.*) *(.bss .bss.*) *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note*) }
}
