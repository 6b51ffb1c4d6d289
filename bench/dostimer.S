/*
 * TIMER.COM: runs a program and appends how long it took, in the PC's
 * timer ticks (1,193,182 a second of the machine's own time), and its exit
 * code to \TIMES.TXT on the current drive:
 *
 *     TIMER PROGRAM.COM ARGUMENTS
 *
 * The time is read from the BIOS tick count and the timer chip's counter,
 * put into its rate mode (2) so that the counter falls evenly through a
 * tick. In an emulator this is the machine's own time, whatever the host's
 * load. Needs a 386.
 */
	.code16
	.text
	.globl start
start:
	cld
	/* keep the program and 512 bytes of stack above it (bssend, the end
	   of its zeroed data, from the linker script), and give the rest
	   back for the program to run */
	movw $bssend + 512 + 15, %bx
	shrw $4, %bx
	movw %bx, %sp
	shlw $4, %sp
	subw $2, %sp
	movw $0x4a00, %ax
	int $0x21
	jc fail

	/* the program's name: the tail's first word */
	movw $0x81, %si
	xorw %cx, %cx
	movb 0x80, %cl
	movw %cx, %bx
	addw $0x81, %bx
	movb $13, (%bx)			/* the tail ends in a CR */
1:	lodsb
	cmpb $' ', %al
	je 1b
	cmpb $9, %al
	je 1b
	decw %si
	cmpb $13, %al
	je fail
	movw $name, %di
2:	lodsb
	cmpb $' ', %al
	je 3f
	cmpb $9, %al
	je 3f
	cmpb $13, %al
	je 3f
	stosb
	jmp 2b
3:	movb $0, (%di)
	/* the rest of the tail, from the blank after the name, is the
	   program's: its length goes in the byte before it */
	decw %si
	movw %bx, %ax
	subw %si, %ax
	movb %al, -1(%si)
	decw %si
	movw %si, tailoffset
	movw %cs, %ax
	movw %ax, tailsegment
	movw %ax, fcb1segment
	movw %ax, fcb2segment

	/* counter 0 in mode 2, count 65536: the BIOS's rate of ticks */
	cli
	movb $0x34, %al
	outb %al, $0x43
	xorb %al, %al
	outb %al, $0x40
	outb %al, $0x40
	sti

	call now
	movl %eax, started

	/* 4Bh: load and run ds:dx with the parameters at es:bx */
	movw %sp, savedsp
	movw $name, %dx
	movw $parameters, %bx
	movw $0x4b00, %ax
	int $0x21
	cli
	movw %cs, %bx
	movw %bx, %ss
	movw savedsp, %sp
	sti
	movw %cs, %bx
	movw %bx, %ds
	movw %bx, %es
	cld
	jc fail

	call now
	subl started, %eax
	movl %eax, elapsed
	/* 4Dh: the program's exit code */
	movb $0x4d, %ah
	int $0x21
	xorb %ah, %ah
	movw %ax, code

	/* the line: ticks, a blank, the exit code */
	movw $line, %di
	movl elapsed, %eax
	call decimal
	movb $' ', %al
	stosb
	movzwl code, %eax
	call decimal
	movw $0x0a0d, %ax
	stosw

	/* appended to \TIMES.TXT */
	movw $0x3d01, %ax
	movw $times, %dx
	int $0x21
	jnc 4f
	movw $0x3c00, %ax
	xorw %cx, %cx
	int $0x21
	jc fail
4:	movw %ax, %bx
	movw $0x4202, %ax
	xorw %cx, %cx
	xorw %dx, %dx
	int $0x21
	movw $0x4000, %ax
	movw %di, %cx
	movw $line, %dx
	subw %dx, %cx
	int $0x21
	jc fail
	movb $0x3e, %ah
	int $0x21
	movw $0x4c00, %ax
	int $0x21

fail:
	movw $failed, %dx
	movb $0x09, %ah
	int $0x21
	movw $0x4c01, %ax
	int $0x21

/* The time now in eax: the tick count's low word above the ticks of the
   counter since the last of them. The counter is latched with interrupts
   off; a tick that fell due before the latch and is not yet counted
   (pending at the interrupt controller, with the counter just restarted)
   is added. */
now:
	pushw %ds
	pushw $0x40
	popw %ds
	cli
	xorb %al, %al
	outb %al, $0x43
	movw 0x6c, %dx
	movb $0x0a, %al
	outb %al, $0x20
	inb $0x20, %al
	movb %al, %bl
	inb $0x40, %al
	movb %al, %cl
	inb $0x40, %al
	movb %al, %ch
	sti
	popw %ds
	negw %cx			/* the counter falls from 65536 */
	testb $1, %bl
	jz 5f
	cmpw $0x8000, %cx
	jae 5f
	incw %dx
5:	movw %dx, %ax
	shll $16, %eax
	movw %cx, %ax
	ret

/* eax in decimal at di */
decimal:
	movl $10, %ecx
	xorw %bx, %bx
6:	xorl %edx, %edx
	divl %ecx
	pushw %dx
	incw %bx
	testl %eax, %eax
	jnz 6b
7:	popw %ax
	addb $'0', %al
	stosb
	decw %bx
	jnz 7b
	ret

times:	.asciz "\\TIMES.TXT"
failed:	.ascii "TIMER: cannot run the program\r\n$"

parameters:
	.word 0				/* the environment: a copy of ours */
tailoffset:
	.word 0
tailsegment:
	.word 0
	.word 0x5c
fcb1segment:
	.word 0
	.word 0x6c
fcb2segment:
	.word 0

	.bss
started:	.long 0
elapsed:	.long 0
code:	.word 0
savedsp:	.word 0
name:	.space 128
line:	.space 32
