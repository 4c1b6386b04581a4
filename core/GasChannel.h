#pragma once
// One gas channel and one sensor entry of clsInstrument. Plain records: the
// instrument model applies the index rules and raises the change flags.
#include <QString>
#include <cstdint>

struct GasChannel {
    QString Name;
    float Desit = 0;       // resolution step
    int16_t Point = 0;     // decimals
    QString Unit;
    float FullScale = 0;
    int16_t Enabled = 0;   // flag, true is -1
    float Warning = 0;
    float Alarm = 0;
    float Stel = 0;
    float Twa = 0;
    double CalibDate = 0;  // OLE date
    float CalibBefore = 0;
    float CalibAfter = 0;
    float AutoCalib = 0;
    double BumpDates = 0;  // OLE date
    float BumpResult = 0;
    float BumpConcentration = 0;
    int16_t Zero = 0;
    int16_t OverScale = 0;
    float Ratio = 0;
    float LogMax = 0;
    float LogMin = 0;
    float LogAvr = 0;
    double LogMaxDate = 0;
    double LogMinDate = 0;

    bool Change_GasPoint = false;
    bool Change_GasEnable = false;
    bool Change_Warn = false;
    bool Change_Alarm = false;
    bool Change_Stel = false;
    bool Change_Twa = false;
    bool Change_AutoCal = false;
    bool Change_Zero = false;
    bool Change_OverScale = false;
};

struct SensorEntry {
    QString Name;
    float FullScale = 0;
    float Digit = 0;       // resolution step
    QString Unit;
    int32_t elem_vol = 0;
    float Ratio = 0;
    int16_t Point = 0;     // decimals
    bool Changed = false;  // Change_LSData; only the sensor settings use it
};
