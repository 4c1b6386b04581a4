#pragma once
// The emulator's demonstration instrument (zd4400-emu --demo): a few days of
// one instrument's use, dated back from a given moment, so every panel of the
// program can be tried without an instrument. The memory holds every log kind:
// three days of interval trends (the middle one with a gas alarm, its alarm
// trend recorded at the same moment and the alarm event), a bar-hole
// measurement, snapshots, leak checks, a trouble event, power events and the
// calibration and bump-test history. The instrument's latest calibration is
// due in ten days and its latest bump test is overdue. Every date counts from
// the start of the given day, so an emulator started again on the same day
// serves the same memory (a second download stores nothing twice).
#include <QByteArray>
#include <QDateTime>

class Zd4400Emulator;

struct DemoMemory {
    explicit DemoMemory(const QDateTime& now);

    // The 512 KiB memory image.
    QByteArray Build() const;
    // Memory and identity (the one the logs carry, with its latest
    // calibration and bump test) on the emulator.
    void ApplyTo(Zd4400Emulator& emu) const;

    // The moment the gas alarm was raised (what the interval trend's alarm
    // mark and the alarm trend's alarm row show).
    QDateTime AlarmMoment() const;
    // The day (midnight) of the first, second and third day of use.
    QDateTime Day(int i) const;

    static constexpr int kCalLimitDays = 180;
    static constexpr int kBumpLimitDays = 5;
    // at noon: due in ten days (rounded) at any time of the day
    QDateTime LatestCalibration() const { return m_day.addDays(-(kCalLimitDays - 10)).addSecs(12 * 3600); }
    QDateTime LatestBumpTest() const { return m_day.addDays(-(kBumpLimitDays + 2)).addSecs(8 * 3600 + 1800); }

private:
    QDateTime m_day; // midnight of the given day
};
