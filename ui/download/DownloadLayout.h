#pragma once
// The Download panel's geometry rule, in twips, as a pure function: the panel
// turns the result into pixels once; tests call it directly.
#include "PanelLayout.h"

#include <array>

struct DownloadInput {
    double PanelWidth = 0, PanelHeight = 0;
    double StatusHeight = 612;    // fraDown(0)
    double LampWidth = 200;       // shpStatus(i)
    double TitleHeight = 225;     // lblTitle(0), sized to its text
    double AutoHeight = 852;      // fraDown(1)
    double CenterWidth = 5055;    // fraDown3Ceneter
    double CenterHeight = 975;
};
struct DownloadGeometry {
    TwipRect Status;                  // fraDown(0)
    std::array<TwipRect, 4> Lamps{};  // shpStatus(0..3): Left, Top only
    std::array<TwipRect, 4> LampLabels{}; // lblStatus(0), (1), (8), (9): Left, Top only
    TwipRect Title;                   // lblTitle(0): Left, Top only
    TwipRect Log;                     // rtbLog
    TwipRect Instrument;              // fraDown(3)
    TwipRect Center;                  // fraDown3Ceneter: Left, Top only
    TwipRect Auto;                    // fraDown(1)
    std::array<TwipRect, 2> AutoChecks{}; // chkAutoLoad(0..1)
    TwipRect Commands;                // fraDown(2)
    std::array<TwipRect, 6> Buttons{};    // cmdDown(0..5)
    TwipRect Import;                  // cmdInportDat
};
DownloadGeometry LayoutDownloadPanel(const DownloadInput& in);
