#include "LogBrowse.h"

#include "BrowseCommands.h"
#include "BrowseText.h"
#include "DefaultLocale.h"
#include "DateFormat.h"
#include "DbConnection.h"
#include "DbStatement.h"
#include "AlarmTrendGrids.h"
#include "Dialogs.h"
#include "Globals.h"
#include "LogExport.h"
#include "PrintCommands.h"
#include "ReadingProgress.h"
#include "ResText.h"
#include "ValueCodes.h"
#include "WaitCursor.h"
#include "clsAlarm.h"
#include "clsAlarmEvent.h"
#include "clsHistory.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsPowerEvent.h"
#include "clsSnapShot.h"
#include "clsTroubleEvent.h"
#include "EventMarkLookup.h"
#include "IntervalDigest.h"
#include "PanelContext.h"
#include "uclZelGraph.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

LogBrowse::LogBrowse(PanelContext& context, QWidget* window)
    : ShellPanel(context, window, 3)
{
    BuildControls();
    // A value set from code runs none of these: the open sets the boxes to
    // the state their handlers would leave.
    for (int i = 0; i < 2; ++i)
        connect(optBrowse[i], &QAbstractButton::clicked, this, [this, i] {
            // the pair is not exclusive by itself (both may be cleared): a click
            // on the chosen option keeps it chosen, as an option button does
            if (!optBrowse[i]->isChecked())
                optBrowse[i]->setChecked(true);
            optBrowse_Click(i);
        });
    connect(chkEvent, &QAbstractButton::clicked, this, [this] { chkEvent_Click(); });
    connect(chkOutline, &QAbstractButton::clicked, this, [this] { chkOutline_Click(); });
    for (int i : {3, 4})
        connect(cmdBrowse[i], &QAbstractButton::clicked, this, [this, i] { cmdBrowse_Click(i); });
    Commands = new BrowseCommands(*this, Context, this);
    Commands->Connect();
    connect(cmdBrowse[0], &QAbstractButton::clicked, this, [this] { PrintCommand(); });
    TrendLookup = new EventMarkLookup(*this, Context);
}

void LogBrowse::PrintCommand()
{
    ReadingProgress reading(&Context.Window(), IntervalLog().Progress);
    BrowsedLogs logs;
    logs.Interval = IntervalData();
    logs.Alarm = AlarmData();
    logs.Snap = SnapData();
    logs.Leak = LeakData();
    logs.TableEnd = TableEnd ? &*TableEnd : nullptr;
    PrintBrowsedLog(&Context.Window(), Selection.type, Selection.seqNo, optBrowse[0]->isChecked(), logs);
    Commands->FinalStep();
}

LogBrowse::~LogBrowse()
{
    // What watches the controls goes first, then the controls themselves,
    // while the panel is whole: none of them may reach a half-destroyed panel.
    delete TrendLookup;
    TrendLookup = nullptr;
    delete Commands;
    Commands = nullptr;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

namespace {
template <typename T> T& made(std::unique_ptr<T>& p)
{
    if (!p)
        p = std::make_unique<T>();
    return *p;
}
} // namespace

clsInterval& LogBrowse::IntervalLog() { return made(m_interval); }
clsAlarm& LogBrowse::AlarmLog() { return made(m_alarm); }
clsHistory& LogBrowse::HistoryLog() { return made(m_history); }
clsAlarmEvent& LogBrowse::AlarmEventLog() { return made(m_alarmEvent); }
clsTroubleEvent& LogBrowse::TroubleEventLog() { return made(m_troubleEvent); }
clsPowerEvent& LogBrowse::PowerEventLog() { return made(m_powerEvent); }
clsSnapShot& LogBrowse::SnapShotLog() { return made(m_snapShot); }
clsLeak& LogBrowse::LeakLog() { return made(m_leak); }

void LogBrowse::ShareLogs()
{
    Commands->Logs.Interval = IntervalData();
    Commands->Logs.Alarm = AlarmData();
    Commands->Logs.History = HistoryData();
    Commands->Logs.SnapShot = SnapData();
    Commands->Logs.Leak = LeakData();
}

void LogBrowse::BuildBrowseGraph()
{
    ShareLogs();
    Commands->BuildBrowseGraph();
    GraphBuilt = true;
    TrendFileChanged();
}

void LogBrowse::TrendFileChanged()
{
    const clsInterval* log = IntervalData();
    if (!log || !log->FileChanged()
        || (Selection.type != LogType::IntervalTrend && Selection.type != LogType::BarHole))
        return;
    // neither view shows or is rebuilt from the changed file, and the panel
    // says why they are empty, whichever view a rebuild left
    vfgBrowse->setRows(1);
    TableBuilt = true;
    if (Commands->Graph) {
        Commands->Graph->Clear();
        Commands->Graph->setEmptyReason(LoadResText(23251));
        Commands->Graph->Refresh();
    }
    GraphBuilt = true;
    const QString note = QStringLiteral("  [") + LoadResText(23250) + u']';
    if (!title().endsWith(note))
        setTitle(title() + note);
    bool noted = false;
    for (int r = 1; r < vfgSummary->Rows() && !noted; ++r)
        noted = vfgSummary->TextMatrix(r, 1) == log->FileError();
    if (!noted)
        MarkSummaryTruncated(vfgSummary, log->FileError());
    if (m_changeTold)
        return;
    m_changeTold = true;
    AppDialogs().MsgBox(&Context.Window(), LoadResText(23053, log->FileError()), vbOKOnly + vbExclamation,
        LoadResText(5151));
}

int32_t LogBrowse::CountValidSamples(const clsInterval& interval)
{
    // only gas channel 0 is shown
    const bool enabled = interval.GasListInfo(0, GasInfoItem::Enable).toBool();
    return enabled ? interval.Digest().Gas0Shown : 0;
}

void LogBrowse::SetChecked(QAbstractButton* box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on);
}

namespace {
// The stored log seqNo as the Data panel's list names it: its name and its
// date; empty when it cannot be read.
QString ListedLogName(int32_t seqNo)
{
    DbConnection c(DatabasePath);
    if (seqNo <= 0 || !c.isOpen())
        return QString();
    DbStatement q(c.db(), QStringLiteral("Select Names, Dates From Log_Head Where SeqNo = ?"));
    q.addBindValue(seqNo);
    if (!q.exec() || !q.next())
        return QString();
    QString name = q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
    double at = 0;
    if (!q.value(1).isNull() && DbDateFromText(q.value(1).toString(), at))
        name += (name.isEmpty() ? QString() : QStringLiteral("  ")) + ShownDate(at);
    return name;
}

// Reloads a record; a failure is told once, and the builders then show what
// the record holds.
void reload(LogRecord& log, int32_t seqNo, bool reset, QWidget* parent)
{
    if (reset)
        log.ClearDatas();
    log.setSeqNo(seqNo);
    if (!log.ReLoad())
        AppDialogs().MsgBox(parent, LoadResText(5697, log.LastError()), vbOKOnly + vbExclamation, LoadResText(5151));
}
} // namespace

void LogBrowse::OpenLogBrowse()
{
    WaitCursor hourglass;
    // a long log's passes over its file keep the window painted
    ReadingProgress reading(&Context.Window(), IntervalLog().Progress);
    // the graph is drawn once, at the size it is shown in
    const uclZelGraph::DrawingHeld drawing(zelGraph);
    const bool wasVisible = !isHidden();
    hide();
    // Neither view holds this log yet.
    TableBuilt = false;
    GraphBuilt = false;
    m_changeTold = false;

    // channel 0 of the graph follows the box, as the box's own handler leaves it
    const bool channel0 = Context.Instrument().GasEnabled(0) != 0;
    if (chkBrowse[0]->isChecked() != channel0) {
        // the box's handler without its redraw: the graph is drawn once, by its feed
        const QSignalBlocker quiet(chkBrowse[0]);
        chkBrowse[0]->setChecked(channel0);
        zelGraph->setSampleVisible(0, channel0);
        zelGraph->setEventVisible(0, channel0 && chkBrowse[5]->isChecked());
    }
    optBrowse[0]->setEnabled(true);

    const int kind = Selection.type;
    const int32_t seqNo = Selection.seqNo;
    // The heading names the log as the Data panel's list does, by its name
    // and date, so the view is never taken for another log's.
    const QString named = ListedLogName(seqNo);
    auto caption = [this, &named](int id) {
        setTitle(LoadResText(5151) + QLatin1Char('(') + LoadResText(id) + QLatin1Char(')')
            + (named.isEmpty() ? QString() : QStringLiteral("  ") + named));
    };
    // A condensed or cut log says so in the panel's heading, above the table
    // and the graph alike.
    auto noteHeading = [this](const QString& note) {
        if (!note.isEmpty())
            setTitle(title() + QStringLiteral("  [") + note + u']');
    };
    auto buttons = [this](bool summary) {
        for (int i = 0; i < 3; ++i)
            cmdBrowse[i]->setEnabled(true);
        cmdBrowse[3]->setEnabled(summary);
    };
    auto tableOnly = [this] {
        // the Graph option is not offered: Table, chosen and shown
        SetChecked(optBrowse[0], true);
        SetChecked(optBrowse[1], false);
        optBrowse[1]->setEnabled(false);
    };
    auto boxes = [this](bool on) {
        chkEvent->setEnabled(on);
        // Condensed does not apply while Event Only is ticked
        chkOutline->setEnabled(on && !chkEvent->isChecked());
    };
    auto chooseSomeView = [this] {
        if (!optBrowse[0]->isChecked() && !optBrowse[1]->isChecked())
            SetChecked(optBrowse[0], true);
    };

    bool known = true;
    bool graph = false;
    int32_t valid = 0;
    NoGraph.clear();
    switch (kind) {
    case LogType::IntervalTrend: {
        caption(5624);
        clsInterval& log = IntervalLog();
        log.ClearDatas();
        buttons(true);
        boxes(true);
        SetChecked(chkOutline, CondensedView);
        reload(log, seqNo, false, &Context.Window());
        noteHeading(IntervalViewNote(log, true));
        valid = CountValidSamples(log);
        graph = valid >= 5;
        break;
    }
    case LogType::AlarmTrend: {
        clsAlarm& log = AlarmLog();
        log.ClearDatas();
        buttons(true);
        boxes(false);
        reload(log, seqNo, false, &Context.Window());
        caption(log.GasBaseInfo(BaseInfoItem::Sampling).toInt() == 2 ? 5624 : 5625);
        noteHeading(AlarmViewNote(log));
        graph = log.DataCount() >= 5;
        for (int16_t i = 0; i < log.DataCount(); ++i)
            valid += log.value(0, i) > ValueCode::NoValue ? 1 : 0;
        break;
    }
    case LogType::CalHistory:
    case LogType::BumpHistory:
        caption(kind == LogType::CalHistory ? 5673 : 5678);
        HistoryLog().ClearDatas();
        buttons(true);
        boxes(false);
        reload(HistoryLog(), seqNo, false, &Context.Window());
        tableOnly();
        break;
    case LogType::AlarmEvents:
    case LogType::TroubleEvents:
    case LogType::PowerEvents: {
        caption(kind == LogType::AlarmEvents ? 5627 : kind == LogType::TroubleEvents ? 5628 : 5629);
        buttons(true);
        boxes(false);
        LogRecord& log = kind == LogType::AlarmEvents ? static_cast<LogRecord&>(AlarmEventLog())
            : kind == LogType::TroubleEvents        ? static_cast<LogRecord&>(TroubleEventLog())
                                                    : static_cast<LogRecord&>(PowerEventLog());
        reload(log, seqNo, false, &Context.Window());
        tableOnly();
        break;
    }
    case LogType::SensorChange:
        caption(5630);
        buttons(true);
        boxes(false);
        tableOnly();
        break;
    case LogType::BarHole:
        caption(5677);
        IntervalLog().ClearDatas();
        buttons(false);
        vfgSummary->show();
        boxes(false);
        reload(IntervalLog(), seqNo, false, &Context.Window());
        for (QRadioButton* o : optBrowse) {
            SetChecked(o, false);
            o->setEnabled(false);
        }
        break;
    case LogType::SnapShot:
    case LogType::LeakCheck:
        caption(kind == LogType::SnapShot ? 5679 : 5720);
        if (kind == LogType::SnapShot)
            SnapShotLog().ClearDatas();
        else
            LeakLog().ClearDatas();
        buttons(true);
        boxes(false);
        if (kind == LogType::SnapShot)
            reload(SnapShotLog(), seqNo, false, &Context.Window());
        else
            reload(LeakLog(), seqNo, false, &Context.Window());
        tableOnly();
        optBrowse[0]->setEnabled(true);
        break;
    default:
        known = false;
        break;
    }

    optBrowse[1]->setToolTip(QString());
    if (kind == LogType::IntervalTrend || kind == LogType::AlarmTrend) {
        if (graph) {
            optBrowse[1]->setEnabled(true);
            chooseSomeView();
        } else {
            tableOnly();
            // a trend without its graph says why: in the heading, on the
            // greyed option and in the summary
            // condensed away, the samples kept are too few, not readings
            const clsInterval& log = IntervalLog();
            const bool condensed = kind == LogType::IntervalTrend && log.Condensed()
                && log.DataCount() < log.SampleTotal();
            NoGraph = condensed ? CondensedNoGraphReason(log.DataCount(), log.SampleTotal(), valid)
                                : NoGraphReason(valid);
            noteHeading(condensed ? CondensedNoGraphReason(log.DataCount(), log.SampleTotal(), valid, true)
                                  : NoGraphReason(valid, true));
            optBrowse[1]->setToolTip(NoGraph);
        }
    }
    ShareLogs();
    if (known) {
        BuildBrowseTable();
        // The graph is fed only while it is the view shown; the option's
        // handler feeds it when the user turns to it.
        if (graph && optBrowse[1]->isEnabled() && optBrowse[1]->isChecked())
            BuildBrowseGraph();
        // the view shown follows the option, as the option's handler leaves it
        const bool table = optBrowse[0]->isChecked();
        const bool chart = optBrowse[1]->isChecked();
        vfgBrowse->setVisible(table);
        zelGraph->setVisible(chart);
    }

    setVisible(wasVisible);
}

void LogBrowse::BuildBrowseTable()
{
    WaitCursor hourglass;
    ReadingProgress reading(&Context.Window(), IntervalLog().Progress);
    const DefaultLocalePin oneLocale; // one look-up for the table, not one per value
    // the last table's end is no longer told: this build tells its own
    TableEnd.reset();
    if (!m_tableEndHeading.isEmpty()) {
        QString heading = title();
        if (const qsizetype at = heading.lastIndexOf(m_tableEndHeading); at >= 0)
            setTitle(heading.remove(at, m_tableEndHeading.size()));
        m_tableEndHeading.clear();
    }
    BuildSummary();
    FlexGrid* grid = vfgBrowse;
    const int kind = Selection.type;
    // Built only while Table is chosen; otherwise the rows left in the grid
    // are not this build's.
    TableBuilt = optBrowse[0]->isChecked();
    if (optBrowse[0]->isChecked()) {
        grid->setRedraw(false);
        switch (kind) {
        case LogType::IntervalTrend: IntervalTable(); break;
        case LogType::AlarmTrend: AlarmTable(); break;
        case LogType::SnapShot: SnapShotTable(); break;
        case LogType::LeakCheck: LeakTable(); break;
        case LogType::CalHistory: HistoryTable(false); break;
        case LogType::BumpHistory: HistoryTable(true); break;
        case LogType::AlarmEvents:
        case LogType::TroubleEvents:
        case LogType::PowerEvents:
        case LogType::SensorChange: EventTable(kind); break;
        default: break;
        }
    }
    if (kind == LogType::BarHole)
        grid->Clear();
    // a table opens at its top, not where the last one was left; the alarm
    // table has placed its alarm moment itself
    if (kind != LogType::AlarmTrend) {
        grid->scrollToTop();
        grid->horizontalScrollBar()->setValue(0);
    }
    grid->setRedraw(true);
    grid->Refresh();
    TrendFileChanged();
}

// ---- the panel's handlers ----

void LogBrowse::optBrowse_Click(int)
{
    WaitCursor hourglass;
    ReadingProgress reading(&Context.Window(), IntervalLog().Progress);
    const int kind = Selection.type;
    if (optBrowse[0]->isChecked()) {
        if (!TableBuilt)
            BuildBrowseTable();
        zelGraph->hide();
        vfgBrowse->show();
    } else if (optBrowse[1]->isChecked()) {
        if (kind == LogType::IntervalTrend || kind == LogType::AlarmTrend) {
            ShareLogs();
            Commands->GraphChosen(GraphBuilt);
            TrendFileChanged();
        } else {
            zelGraph->show();
            vfgBrowse->hide();
            zelGraph->setFocus();
        }
    }
    Context.Relayout();
}

void LogBrowse::chkEvent_Click()
{
    BuildBrowseTable();
    chkOutline->setEnabled(!chkEvent->isChecked());
}

void LogBrowse::chkOutline_Click()
{
    CondensedView = chkOutline->isChecked();
    const uclZelGraph::DrawingHeld drawing(zelGraph);
    OpenLogBrowse();
    Context.Relayout();
}

void LogBrowse::cmdBrowse_Click(int index)
{
    switch (index) {
    case 3:
        vfgSummary->setVisible(vfgSummary->isHidden());
        Context.Relayout();
        break;
    case 4:
        Context.ShowPanel(2);
        break;
    default:
        return;
    }
    if (!zelGraph->isHidden()) {
        zelGraph->Refresh();
        zelGraph->setFocus();
    }
}
