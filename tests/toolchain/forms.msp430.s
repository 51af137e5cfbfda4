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
