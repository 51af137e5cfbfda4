// trunc and fmod on the x87, exact like the C library's: the DOS build binds
// the C names to them (c_names.cpp); the host tests run the same
// instructions.
#pragma once

namespace dosrt {

double x87_trunc(double x);
double x87_fmod(double x, double y);

} // namespace dosrt
