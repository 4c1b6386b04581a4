#pragma once
// The Data panel's geometry rules (fraMenu(2)), in twips, as pure functions.
#include "PanelLayout.h"

struct DataInput {
    double PanelWidth = 0, PanelHeight = 0;
    double CenterWidth = 2655, CenterHeight = 975; // fraLogCenter
    QString Language;
    int LogCols = 2; // vfgLog
};
struct DataGeometry {
    TwipRect Tree;     // tvwLog
    TwipRect Group;    // fraLog
    TwipRect Center;   // fraLogCenter: Left, Top only
    TwipRect List;     // lvwLog
    TwipRect Grid;     // vfgLog
    TwipRect Detail;   // cmdDetail
    TwipRect RawData;  // chkRawData: Left, Top only
    ColumnWidths GridWidths;
};
DataGeometry LayoutDataPanel(const DataInput& in);
ColumnWidths PropertyColumnWidths(int cols, double width, const QString& language);
