/* VKN.COM: one 64 KB segment. DOS loads the file at 100h, after the
   program segment prefix; the zeroed data follow the file's image, the
   stack ends just below the top of the segment. */
ENTRY(start)
psp = 0;
stacktop = 0xfff0;
SECTIONS {
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  codeend = .;
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    initstart = .;
    KEEP(*(.init_array .init_array.*))
    initend = .;
    *(.data .data.*)
  }
  imageend = .;
  .bss (NOLOAD) : { bssstart = .; *(.bss .bss.*) *(COMMON) bssend = .; }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
stackbottom = stacktop - VKN_STACK;
ASSERT(bssend <= stackbottom, "VKN.COM: code, data and buffers leave too little room for the stack")
