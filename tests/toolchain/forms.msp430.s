; Forms that the compiler writes for the program under register pressure
; but not for the corpus's C++: each in a function of its own, written in
; the compiler's assembly, whose meaning the toolchain test states on the
; host.

; uint16_t form_bit_frame(uint16_t a, uint16_t b): 1 when a has bit 4, plus
; 2 when the low byte of b has bit 0 or bit 7, tested in the frame.
	.section	.text.form_bit_frame,"ax",@progbits
	.globl	form_bit_frame
	.p2align	1
	.type	form_bit_frame,@function
form_bit_frame:
	push	r12
	push	r13
	clr	r12
	bit	#16, 2(r1)
	jeq	.Lform_bit_frame_1
	mov	#1, r12
.Lform_bit_frame_1:
	bit.b	#129, 0(r1)
	jeq	.Lform_bit_frame_2
	bis	#2, r12
.Lform_bit_frame_2:
	add	#4, r1
	ret
	.size	form_bit_frame, .-form_bit_frame

; uint16_t form_compare_global(uint16_t a): the global set to a, then
; compared with 4000: 1 when equal, 2 when below, 3 when above.
	.section	.text.form_compare_global,"ax",@progbits
	.globl	form_compare_global
	.p2align	1
	.type	form_compare_global,@function
form_compare_global:
	mov	r12, &form_global
	mov	#1, r12
	cmp	#4000, &form_global
	jeq	.Lform_compare_global_1
	mov	#2, r12
	cmp	#4000, &form_global
	jlo	.Lform_compare_global_1
	mov	#3, r12
.Lform_compare_global_1:
	ret
	.size	form_compare_global, .-form_compare_global

	.section	.bss.form_global,"aw",@nobits
	.globl	form_global
	.p2align	1
form_global:
	.zero	2

; uint16_t form_carry(uint16_t a, uint16_t b): a rotated right through the
; carry that comparing b with 100 leaves (set when b >= 100), and 1 added
; when a cleared carry is read at once.
	.section	.text.form_carry,"ax",@progbits
	.globl	form_carry
	.p2align	1
	.type	form_carry,@function
form_carry:
	cmp	#100, r13
	rrc	r12
	clrc
	jhs	.Lform_carry_1
	inc	r12
.Lform_carry_1:
	ret
	.size	form_carry, .-form_carry

; uint16_t form_fill_index(uint16_t n): n (at most 16) bytes of the frame
; set to 1 through an address made of SP, 1 and a counter, then added up:
; n again.
	.section	.text.form_fill_index,"ax",@progbits
	.globl	form_fill_index
	.p2align	1
	.type	form_fill_index,@function
form_fill_index:
	sub	#18, r1
	mov	r12, r14
	clr	r12
.Lform_fill_index_1:
	cmp	r14, r12
	jeq	.Lform_fill_index_2
	mov	r1, r13
	add	#1, r13
	add	r12, r13
	mov.b	#1, 0(r13)
	inc	r12
	jmp	.Lform_fill_index_1
.Lform_fill_index_2:
	clr	r12
	mov	r1, r13
	add	#1, r13
.Lform_fill_index_3:
	tst	r14
	jeq	.Lform_fill_index_4
	mov.b	@r13+, r15
	add	r15, r12
	add	#-1, r14
	jmp	.Lform_fill_index_3
.Lform_fill_index_4:
	add	#18, r1
	ret
	.size	form_fill_index, .-form_fill_index

; uint16_t form_store_index(uint16_t a, uint16_t b): an 8-byte frame buffer
; cleared, 7 stored in byte b % 8 through an address made of SP and the
; index (base plus index on the 8086, outside a loop), and the buffer added
; up as four words: 7, or 700h when b is odd.
	.section	.text.form_store_index,"ax",@progbits
	.globl	form_store_index
	.p2align	1
	.type	form_store_index,@function
form_store_index:
	sub	#8, r1
	clr	0(r1)
	clr	2(r1)
	clr	4(r1)
	clr	6(r1)
	and	#7, r13
	mov	r1, r11
	add	r13, r11
	mov.b	#7, 0(r11)
	mov	0(r1), r12
	add	2(r1), r12
	add	4(r1), r12
	add	6(r1), r12
	add	#8, r1
	ret
	.size	form_store_index, .-form_store_index
