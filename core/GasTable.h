#pragma once
// The program-wide gas presets and default instrument settings that the
// settings file keeps.
#include "clsInstrument.h"

#include <QString>
#include <array>
#include <cstdint>

struct GasTableEntry {
    QString Name;
    int16_t Enabled = 0;   // flag, true is -1
    int16_t Locked = 0;    // -1 or 0
    int16_t Point = 0;     // decimals
    QString Unit;
    float Warning = 0;
    float Alarm = 0;
    float Stel = 0;        // -101 (or -1 in the built-in presets): no STEL point
    float Twa = 0;         // likewise for TWA
    float Desit = 0;       // resolution step
    float FullScale = 0;
    float AutoCal = 0;
    float Ratio = 0;
    int16_t Zero = 0;
};

constexpr int GasTableGases = 1;    // gas channel 0 only
constexpr int GasTableChoices = 9;  // choices 0..8 (1..9 in the settings file)

// GasTable[gas][choice], both 0-based.
using GasTableType = std::array<std::array<GasTableEntry, GasTableChoices>, GasTableGases>;
extern GasTableType GasTable;

// The entry at a 0-based gas and choice; nullptr when either lies outside.
GasTableEntry* GasTableAt(int gas, int choice);

// The program-wide instrument of default settings, made on first use.
clsInstrument& DefaultInstrument();
