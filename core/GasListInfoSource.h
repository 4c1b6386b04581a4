#pragma once
// What the gas-title routines read of a log record: its per-gas values by
// GasInfoItem number. Every log record class (clsInterval, clsAlarm,
// clsHistory, clsSnapShot, clsLeak) implements it with its own GasListInfo.
#include <QVariant>

class IGasListInfo {
public:
    virtual ~IGasListInfo() = default;
    // One value of gas `gas` (item 0 name, 1 full scale, 3 decimals, 4 unit,
    // and the record's other items); an invalid QVariant for a gas out of
    // range. Never fails, changes nothing.
    virtual QVariant GasListInfo(int gas, int item) const = 0;
};
