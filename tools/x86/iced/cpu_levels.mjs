// node cpu_levels.mjs TEXT.bin BEGIN:END...: decodes each stretch of 16-bit
// code in the raw section TEXT.bin with iced-x86 and prints every
// instruction whose CPUID features are not the 8086's alone, with the
// features it needs. iced-x86 gives an instruction's features without its
// address size, so a 32-bit address (a 32-bit base or index register, a
// 4-byte displacement) counts as the 80386's here. Exit code 1 when there
// is any such instruction, 0 when there is none.
// The stretches are scan_8086's (--stretches), so both read the same bytes.
import { readFileSync } from "node:fs";
import iced from "iced-x86";

const { Decoder, DecoderOptions, CpuidFeature, Formatter, FormatterSyntax, Register } = iced;
const [file, ...stretches] = process.argv.slice(2);
const text = new Uint8Array(readFileSync(file));
const featureNames = new Map(
  Object.entries(CpuidFeature).filter(([, v]) => typeof v === "number").map(([k, v]) => [v, k]),
);
const EIGHTY_SIX = new Set([CpuidFeature.INTEL8086, CpuidFeature.INTEL8086_ONLY]);
const formatter = new Formatter(FormatterSyntax.Gas);
const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, "0");
const register32 = (r) => r >= Register.EAX && r <= Register.EDI;
const address32 = (ins) =>
  register32(ins.memoryBase) || register32(ins.memoryIndex) || ins.memoryDisplSize === 4;

let instructions = 0;
let offenders = 0;
for (const stretch of stretches) {
  const [begin, end] = stretch.split(":").map(Number);
  const decoder = new Decoder(16, text.subarray(begin, end), DecoderOptions.None);
  decoder.ip = BigInt(begin);
  while (decoder.canDecode) {
    const ins = decoder.decode();
    const at = Number(ins.ip);
    instructions += 1;
    const features = ins.isInvalid ? [] : Array.from(ins.cpuidFeatures());
    const wide = !ins.isInvalid && address32(ins);
    if (features.length > 0 && features.every((f) => EIGHTY_SIX.has(f)) && !wide) continue;
    offenders += 1;
    const bytes = Array.from(text.subarray(at, at + ins.length), (b) => hex(b, 2)).join(" ");
    const named = features.map((f) => featureNames.get(f));
    const needs = ins.isInvalid ? "invalid" : wide ? "INTEL386 (32-bit address)" : named.join(", ");
    console.log(`${hex(at, 4)}: ${bytes.padEnd(23)} ${formatter.format(ins).padEnd(24)} ${needs}`);
  }
}
console.log(`iced-x86: ${instructions} instructions, ${offenders} not 8086 code`);
process.exit(offenders === 0 ? 0 : 1);
