#pragma once
// The print window: never shown. A caller sets the members, calls Load, keeps
// the window hidden and calls GoPrinter, which asks for a printer, lays the
// report of DataType out on it, ends the document and unloads. A report of
// more than a few pages says how many before it starts and can be declined;
// a long one shows "page i of n" with Cancel while the window's input is held. One object
// serves the whole run, so a member a caller leaves unset keeps its value.
//
// DataType (PrintDataType): 1 interval trend, 2 alarm trend, 3 calibration
// history, 4 last calibration, 5 alarm events, 6 trouble events, 7 power
// events, 8 sensor change history, 9 bar hole, 10 bump-test history,
// 11 snapshot, 12 last bump test, 13 leak check.
#include "BrowseText.h"
#include "ColumnFit.h"
#include "PrintTarget.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QPushButton;
class FlexGrid;
class LogRecord;
class clsAlarm;
class clsInterval;
class clsLeak;
class clsSnapShot;
class uclZelGraph;

class frmPrint : public QWidget {
    Q_OBJECT
public:
    // The one print window of the run.
    static frmPrint& Instance();

    // ---- members ----
    int32_t DataType() const { return m_dataType; }
    void setDataType(int32_t t) { m_dataType = t; }
    // 0 table or report, any other value the graph (callers use -1).
    int16_t PrintType() const { return m_printType; }
    void setPrintType(int16_t t) { m_printType = t; }
    // Log_Head SeqNo of the event and history reports (32-bit, so logs past
    // 32767 print).
    int32_t SeqNo() const { return m_seqNo; }
    void setSeqNo(int32_t n) { m_seqNo = n; }
    clsInterval* IntervalData() const { return m_interval; }
    void setIntervalData(clsInterval* d) { m_interval = d; }
    clsAlarm* AlarmData() const { return m_alarm; }
    void setAlarmData(clsAlarm* d) { m_alarm = d; }
    clsSnapShot* SnapData() const { return m_snap; }
    void setSnapData(clsSnapShot* d) { m_snap = d; }
    void setLeakData(clsLeak* d) { m_leak = d; }
    // Where the interval trend's table (frmObj's vfgBrowse) stops short of
    // the log: its printout says so. None: the table holds the whole log.
    void setTableEnd(std::optional<IntervalTableEnd> end) { m_tableEnd = std::move(end); }
    // The calling window: its vfgBrowse is the trend table's source.
    QWidget* frmObj = nullptr;
    // The main window: its vfgHistory / vfgBumpHistory feed the last
    // calibration and bump-test reports.
    QWidget* MainForm = nullptr;
    // The window the print's dialogs open over: the main window for the last
    // calibration and bump-test reports, else the calling window.
    QWidget* DialogParent() const;

    // ---- lifecycle ----
    // Remembers the current printer (the last list entry of its name).
    void Load();
    // Puts the remembered printer back: a choice lasts one print.
    void Unload();
    void GoPrinter();
    // The print command (Click of cmdPrint).
    void cmdPrint_Click();

    // ---- report routines (the target is the printer, or a window image) ----
    void PrintTitle(PrintTarget& t);
    void PrintRow(PrintTarget& t, const QStringList& cells);
    // The same with a colour of their own for the cells given one (an
    // invalid colour: the target's).
    void PrintRow(PrintTarget& t, const QStringList& cells, const QList<QColor>& inks);
    // A label and a note that may be long: the note wraps in the room from
    // the second stop to the right edge, on as many rows as it needs.
    void PrintNoteRow(PrintTarget& t, const QString& label, const QString& note);
    void PrintLogInfo(PrintTarget& t);
    void SetPrintGraph();
    void PrintTrendTable(PrintTarget& t);
    void PrintEventReport(PrintTarget& t);
    void PrintHistoryReport(PrintTarget& t);
    void PrintLastCalibration(PrintTarget& t);
    void PrintLastBumpTest(PrintTarget& t);

    std::array<float, 11> ColumnStops {};
    std::array<int32_t, 11> ColumnAligns {};

    uclZelGraph* zelPrint = nullptr;
    QPushButton* cmdPrint = nullptr;

    // Test hook: called with the target before the report is laid out.
    std::function<void(PrintTarget&)> TargetHook;
    // The PDF file the last print wrote whole ("" otherwise).
    QString LastOutputFile() const { return m_lastFile; }

private:
    class PrintPace;
    explicit frmPrint(QWidget* parent = nullptr);
    // Title and report (or graph) of DataType on the target.
    void LayOut(PrintTarget& t);
    // The pages LayOut makes on printer, counted without drawing (the
    // progress window with Cancel once it takes more than a moment).
    int CountPages(QPrinter* printer);
    void SetAligns(int32_t code);
    // The page-break step; true when a new page was started.
    bool PageCheck(PrintTarget& t, bool more);
    void Rule(PrintTarget& t, float width);
    void PrintLastTable(PrintTarget& t, const char* grid, float stop0);
    LogRecord* InfoRecord() const;
    FlexGrid* Grid(QWidget* owner, const char* name) const;

    int32_t m_dataType = 0;
    int16_t m_printType = 0;
    // The printout's time, taken once as it is laid out: every page says the same.
    double m_printedAt = 0;
    // Its pages as counted before it prints (0 while they are counted).
    int m_pageTotal = 0;
    int32_t m_seqNo = 0;
    clsInterval* m_interval = nullptr;
    clsAlarm* m_alarm = nullptr;
    clsSnapShot* m_snap = nullptr;
    clsLeak* m_leak = nullptr;
    std::optional<IntervalTableEnd> m_tableEnd;
    int32_t m_remembered = -1;
    // The column fits of the count, kept for the print that follows it.
    ColumnFits m_fits;
    // What SetPrintGraph says of a trend thinned to fit the graph ("" when whole).
    QString m_graphNote;
    QString m_lastFile;
};
