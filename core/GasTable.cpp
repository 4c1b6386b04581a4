/*
 * Holds the shared gas presets and default instrument; GasTableAt checks both indexes, so choice 9
 * gives nullptr.
 */
#include "GasTable.h"

GasTableType GasTable;

GasTableEntry* GasTableAt(int gas, int choice)
{
    if (gas < 0 || gas >= GasTableGases || choice < 0 || choice >= GasTableChoices)
        return nullptr;
    return &GasTable[gas][choice];
}

clsInstrument& DefaultInstrument()
{
    static clsInstrument instance;
    return instance;
}
