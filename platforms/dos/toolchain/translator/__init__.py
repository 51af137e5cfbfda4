"""The MSP430-to-8086 translator as a small back-end: one module per pass
over one function's record, in the order that pipeline.py lists them.

  forms      the MSP430 instructions and operands, the accepted forms and
             the tables of what each mnemonic does
  registers  the program's homes of R4-R15 (registers.h)
  parse      pass 1: the statements of a file
  blocks     pass 2: basic blocks and each function's record
  analysis   links, flag and register liveness, what BP holds
  homes      a leaf function's own homes
  rewrites   loop rotation, early return, base-plus-index addresses, a
             loop's constants in free registers
  emit       the 8086 code
  ir         what the compiler's IR says of each function
  pipeline   the passes in order (translate_file)
"""
