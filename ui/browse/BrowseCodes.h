#pragma once
// The two code rules of the browse tables: the cell colour of a value code
// and the end-of-table test of the trend walk.
#include "DueDates.h" // VbRgb

#include <cstdint>

// Colours as red + 256 green + 65536 blue; 0 is no colour (the grid's own).
// For 0 and -101 the cell keeps a light grey when it already has a colour,
// so a value written over a coloured cell stays marked.
int32_t GetValueCodeColor(int32_t code, int32_t currentColor);

// False where the trend table ends at an event: the memory and flow-path
// failures, and -132 once a sample row has been written (a -132 before any
// sample is the start-up check of the instrument).
bool fix001(int16_t code, int32_t sampleRows);
