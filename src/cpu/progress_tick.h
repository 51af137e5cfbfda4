// The percent-complete bar's step, which the CPU drivers and the disk
// phases draw.
#pragma once

// Draws one full block of the percent-complete bar at the cursor.
void progress_tick();
