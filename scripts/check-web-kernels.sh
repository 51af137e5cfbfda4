#!/usr/bin/env bash
# Checks the web build's CPU kernels in the WebAssembly that the site runs:
# each kernel is a function of its own, none carries the Asyncify
# instrumentation (no use of its state), fib still makes both of its
# recursive calls, the fill and the sieve move single bytes and no kernel
# uses a bulk memory instruction or calls anything else. Writes the list of
# the functions that do carry the instrumentation, with their count, to
# build-web/asyncify-functions.txt. The kernels, fib and the drivers are
# those of src/cpu/cpu_test_symbols.txt, by the names that c++filt gives
# their symbols (the names of the symbol map).
# Usage: check-web-kernels.sh [WASM [SYMBOLS]]   (by default the web build's
# quorvalen.wasm in its site and its symbol map, by the build's record)
set -euo pipefail
# The files given are taken from the folder the script is run in.
given=${1:+$(realpath -m "$1")}
given_symbols=${2:+$(realpath -m "$2")}
cd "$(dirname "$0")/.."
wasm=${given:-$(scripts/built-path.sh build-web/cmake site)/quorvalen.wasm}
symbols=${given_symbols:-$(scripts/built-path.sh build-web/cmake web_symbols)}
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
wasm-dis "$wasm" -o "$listing"

python3 - "$listing" "$symbols" build-web/asyncify-functions.txt src/cpu/cpu_test_symbols.txt <<'PY'
import re
import subprocess
import sys

listing, symbols, list_out, tests_list = sys.argv[1:5]
text = open(listing).read()

# Each test's driver, kernel and the kernel's callee ('' for none), by name.
rows = [line.split() for line in open(tests_list) if line.strip() and not line.startswith('#')]
mangled = [symbol for row in rows for symbol in row[1:] if symbol != '-']
demangled = dict(zip(mangled, subprocess.run(['c++filt'], input='\n'.join(mangled), text=True,
                                             capture_output=True, check=True).stdout.split('\n')))
tests = {row[0]: {'driver': demangled[row[1]], 'kernel': demangled[row[2]],
                  'callee': demangled.get(row[3], '')} for row in rows}

# The symbol map numbers every function, the imported ones first; the
# disassembly names the module's own functions by the same number less the
# imports.
imports = len(re.findall(r'^ \(import "[^"]+" "[^"]+" \(func ', text, re.M))
def unescape(name):
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)
names = {}
for line in open(symbols):
    index, name = line.rstrip('\n').split(':', 1)
    names[int(index) - imports] = unescape(name)
bodies = {}
for match in re.finditer(r'^ \(func \$(\d+)\b(.*?)(?=^ \(func |^ \(export |\Z)', text, re.M | re.S):
    bodies[int(match.group(1))] = match.group(2)
by_name = {name: index for index, name in names.items()}

failures = []
def fail(message):
    failures.append(message)

# The global that holds the Asyncify state is what asyncify_get_state reads.
state_getter = re.search(r'\(export "asyncify_get_state" \(func \$(\d+)\)\)', text)
state = re.search(r'global\.get (\$\S+?)\)', bodies[int(state_getter.group(1))]).group(1)
def instrumented(index):
    return re.search(r'global\.[gs]et ' + re.escape(state) + r'\)', bodies[index]) is not None

def body_of(name):
    if name not in by_name or by_name[name] not in bodies:
        fail(f'{name}: not a function of its own')
        return None
    return by_name[name]

# What each kernel may call: its callee, which may call only itself.
kernels = {}
for test in tests.values():
    if test['callee']:
        kernels[test['callee']] = test['callee']
    kernels[test['kernel']] = test['callee']
for kernel, may_call in kernels.items():
    index = body_of(kernel)
    if index is None:
        continue
    body = bodies[index]
    if instrumented(index):
        fail(f'{kernel}: carries the Asyncify instrumentation')
    for callee in re.findall(r'\(call \$(\d+)', body):
        if names.get(int(callee), '') != may_call:
            fail(f'{kernel}: calls {names.get(int(callee), callee)}')
    if 'call_indirect' in body:
        fail(f'{kernel}: makes an indirect call')
    if re.search(r'memory\.(fill|copy)|v128', body):
        fail(f'{kernel}: uses a bulk or vector instruction')

fib = body_of(tests['fib']['callee'])
if fib is not None and len(re.findall(r'\(call \$%d\b' % fib, bodies[fib])) != 2:
    fail('fib: does not make both recursive calls')
fill = body_of(tests['fill']['kernel'])
if fill is not None:
    if 'i32.store8' not in bodies[fill]:
        fail('fill_kernel: stores no single bytes')
    # Any store but a byte's would write more than a byte at a time (the
    # stack pointer is a global, set without a store).
    if re.search(r'\bi(32|64)\.store(16|32)?\b', bodies[fill]):
        fail('fill_kernel: stores more than a byte at a time')
sieve = body_of(tests['sieve']['kernel'])
if sieve is not None and not ('i32.store8' in bodies[sieve] and 'i32.load8_u' in bodies[sieve]):
    fail('sieve_kernel: does not test and set single-byte flags')

# The check must be able to tell: the drivers, which wait, are instrumented.
for driver in (test['driver'] for test in tests.values()):
    index = body_of(driver)
    if index is not None and not instrumented(index):
        fail(f'{driver}: not instrumented, so the check cannot see the instrumentation')

listed = sorted(names[i] for i in bodies if i in names and instrumented(i)
                and not names[i].startswith('asyncify_'))
with open(list_out, 'w') as out:
    out.write(f'{len(listed)} of {len(bodies)} functions carry the Asyncify instrumentation:\n')
    out.writelines(name + '\n' for name in listed)
for message in failures:
    print('check-web-kernels: ' + message, file=sys.stderr)
if failures:
    sys.exit(1)
print(f'check-web-kernels: the kernels are whole and free of instrumentation; '
      f'{len(listed)} of {len(bodies)} functions are instrumented ({list_out})')
PY
