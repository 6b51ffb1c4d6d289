/*
 * FLOOR.COM: the floor of a run on DOS, the work every correct run must do
 * on the same files with nothing of vkn's own. It reads the quote file
 * named on its command line in 32 KB blocks, finds every line end with
 * repne scasb and counts the lines that begin with %, writes a 58-byte
 * index under a temporary name, commits it and renames it over FLOOR.IDX,
 * writes a 700-byte screen so over FLOOR.ANS, and writes 500 bytes of
 * console text.
 *
 *     FLOOR QUOTES.TXT
 */
	.code16
	.text
	.globl start
start:
	cld
	/* the name: the command tail from its first non-blank, to a blank */
	movw $0x81, %si
	xorw %bx, %bx
	movb 0x80, %bl
	movb $0, 0x81(%bx)
1:	lodsb
	cmpb $' ', %al
	je 1b
	leaw -1(%si), %dx
2:	lodsb
	cmpb $' ', %al
	ja 2b
	movb $0, -1(%si)

	movw $0x3d00, %ax
	int $0x21
	jc fail
	movw %ax, %bx
	xorl %ebp, %ebp			/* separator lines */
	movb $1, %dl			/* at a line's start */
	movb $10, %al
read:
	pushw %dx
	movw $buffer, %dx
	movw $0x8000, %cx
	movb $0x3f, %ah
	int $0x21
	popw %dx
	jc fail
	movw %ax, %cx
	movb $10, %al
	jcxz done
	movw $buffer, %di
scan:
	jcxz read
	testb %dl, %dl
	jz 3f
	cmpb $'%', (%di)
	jne 3f
	incl %ebp
3:	repne scasb
	setz %dl
	jmp scan
done:
	movb $0x3e, %ah
	int $0x21

	/* the index: the count twice, right-aligned in five columns */
	movl %ebp, %eax
	xorl %edx, %edx
	movl $100000, %ecx
	divl %ecx
	movl %edx, %eax
	movw $indexcount + 5, %di
	movl $10, %ecx
4:	xorl %edx, %edx
	divl %ecx
	addb $'0', %dl
	decw %di
	movb %dl, (%di)
	testl %eax, %eax
	jnz 4b
	movw $indexcount, %si
	movw $indexlast, %di
	movw $5, %cx
	rep movsb
	movw $indextemporary, %dx
	movw $indexname, %di
	movw $indextext, %si
	movw $58, %cx
	call replace

	movw $screentext, %di
	movw $700, %cx
	movb $'q', %al
	rep stosb
	movw $screentemporary, %dx
	movw $screenname, %di
	movw $screentext, %si
	movw $700, %cx
	call replace

	movw $screentext, %di
	movw $500, %cx
	movb $'c', %al
	rep stosb
	movw $1, %bx
	movw $500, %cx
	movw $screentext, %dx
	movb $0x40, %ah
	int $0x21
	jc fail
	movw $0x4c00, %ax
	int $0x21

/* cx bytes at si into a new file at dx, committed, closed, and renamed
   over the file at di (deleted first: DOS cannot rename over a file) */
replace:
	pushw %dx
	movb $0x3c, %ah
	pushw %cx
	xorw %cx, %cx
	int $0x21
	popw %cx
	jc fail
	movw %ax, %bx
	movw %si, %dx
	movb $0x40, %ah
	int $0x21
	jc fail
	movb $0x68, %ah
	int $0x21
	movb $0x3e, %ah
	int $0x21
	jc fail
	movw %di, %dx
	movb $0x41, %ah
	int $0x21
	popw %dx
	movb $0x56, %ah
	int $0x21
	jc fail
	ret

fail:
	movw $0x4c01, %ax
	int $0x21

indexname:	.asciz "FLOOR.IDX"
indextemporary:	.asciz "FLOOR.~IX"
screenname:	.asciz "FLOOR.ANS"
screentemporary:	.asciz "FLOOR.~AN"
indextext:
indexcount:	.ascii "        Number of quote in file\r\n"
indexlast:	.ascii "        Last quote read\r\n"

	.bss
screentext:	.space 700
	.balign 16
buffer:	.space 0x8000
