#pragma once
// Whether the memory on the instrument is still the one its last download
// stored, told by the places of what that download stored
// (MemoryUnitMark): a clear made elsewhere (by another program, by hand on
// the instrument, or one the program sent and never saw confirmed) leaves
// none of those records at its place, and what the instrument writes after
// it starts at the beginning of each area.
#include "MemoryClears.h"
#include "modBinaryDump.h"

#include <vector>

// Every unit of every area of the map that holds data in image and was
// fetched whole, in address order.
std::vector<MemoryUnitMark> MemoryUnitMarks(const DumpImage& image);

// True where image shows that the memory was cleared since the download
// that stored before: a unit that held data then no longer holds it (its
// used bytes; of the unit its writer was writing in, the bytes it had
// written) and the writer cannot have reached it going on from where it
// stood: between the two (in the writer's order, round the area) some unit
// still holds what it held, or the place where it stood holds nothing yet.
// An area that had no erased unit then (its writer may stand at any unit)
// and a unit not fetched now prove nothing.
bool MemoryClearedSince(const DumpImage& image, const std::vector<MemoryUnitMark>& before);
