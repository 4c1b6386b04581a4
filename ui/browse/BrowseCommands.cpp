/*
 * Turns the panel's widget signals into calls on a graph sink and runs the export. Connect wires
 * the widgets to the handlers; each handler changes the sink and ends in FinalStep, which redraws.
 * The feed reads the log pointers in Logs, which are borrowed and may be null, so they must be set
 * before a graph is built or text exported. An export goes the other way: a callback pulls text
 * from the logs or a picture from the sink when the save job asks for it.
 */
#include "BrowseCommands.h"

#include "ExportSave.h"
#include "Globals.h"
#include "Language.h"
#include "LogExport.h"
#include "LogRecord.h"
#include "ResText.h"
#include "clsAlarm.h"
#include "clsInterval.h"
#include "LogBrowse.h"
#include "PanelContext.h"
#include "uclZelGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImageWriter>
#include <QRadioButton>

// Without a parent the panel becomes the QObject parent, so this object is deleted along with the
// panel it refers to.
BrowseCommands::BrowseCommands(LogBrowse& panel, PanelContext& context, QObject* parent)
    : QObject(parent ? parent : &panel)
    , Panel(panel)
    , Context(context)
    , m_zelGraph(panel.zelGraph)
{
    Graph = &m_zelGraph;
}

void BrowseCommands::Connect()
{
    for (int i = 0; i < 7; ++i) {
        // A value the program writes runs the handler as a click would.
        if (QCheckBox* box = Panel.chkBrowse[static_cast<size_t>(i)])
            connect(box, &QCheckBox::toggled, this, [this, i] { chkBrowse_Click(i); });
    }
    // The feed refills this list with signals blocked, so only later changes of the choice reach
    // the handler.
    if (Panel.cmbBrowse)
        connect(Panel.cmbBrowse, &QComboBox::currentIndexChanged, this, [this] { cmbBrowse_Click(); });
    if (Panel.cmdBrowse[2])
        connect(Panel.cmdBrowse[2], &QPushButton::clicked, this, [this] { ExportCommand(); });
}

BrowseGraphControls BrowseCommands::Controls() const
{
    BrowseGraphControls c;
    c.chkBrowse = Panel.chkBrowse;
    c.cmbBrowse = Panel.cmbBrowse;
    c.graphChosen = Panel.optBrowse[1] && Panel.optBrowse[1]->isChecked();
    return c;
}

void BrowseCommands::BuildBrowseGraph()
{
    // The leading :: is needed: inside the class the plain name finds this member, not the free
    // function that does the feeding.
    if (Graph)
        ::BuildBrowseGraph(*Graph, Controls(), Panel.Selection.type, Logs.Interval, Logs.Alarm);
}

// isHidden tells only of the graph's own state, so a graph chosen while its parent is hidden still
// counts as shown and is redrawn.
bool BrowseCommands::graphShown() const { return Panel.zelGraph && !Panel.zelGraph->isHidden(); }

void BrowseCommands::FinalStep()
{
    if (!graphShown())
        return;
    if (Graph)
        Graph->Refresh();
    // The graph's own visibility may be set while its panel is hidden: no focus then.
    if (Panel.zelGraph->isVisible())
        Panel.zelGraph->setFocus();
}

void BrowseCommands::GraphChosen(bool& builtFlag)
{
    if (Panel.zelGraph)
        Panel.zelGraph->show();
    if (Panel.vfgBrowse)
        Panel.vfgBrowse->hide();
    const int kind = Panel.Selection.type;
    // Any other log type, or a trend whose pointer is null, gives null here; the boxes and
    // builtFlag then stay untouched.
    const LogRecord* log = kind == LogType::IntervalTrend ? static_cast<const LogRecord*>(Logs.Interval)
        : kind == LogType::AlarmTrend                     ? static_cast<const LogRecord*>(Logs.Alarm)
                                                          : nullptr;
    if (log) {
        if (!builtFlag) {
            BuildBrowseGraph();
            builtFlag = true;
        } else {
            for (int g = 0; g <= 3; ++g) {
                bool on = log->GasSlot(g).Enable;
                // An interval trend whose gas 0 is off shows gas 4 in its place.
                if (g == 0 && kind == LogType::IntervalTrend && !on && log->GasSlot(4).Enable)
                    on = true;
                QCheckBox* box = Panel.chkBrowse[static_cast<size_t>(g)];
                if (box) {
                    box->setChecked(on);
                    box->setVisible(on);
                }
                // Set here as well because setChecked emits toggled only on a change; a box
                // already in the right state would never run chkBrowse_Click.
                if (Graph)
                    Graph->setSampleVisible(g, on);
            }
            for (int i : { 5, 6 })
                if (QCheckBox* box = Panel.chkBrowse[static_cast<size_t>(i)])
                    box->setVisible(true);
        }
    }
    if (Panel.zelGraph && Panel.zelGraph->isVisible())
        Panel.zelGraph->setFocus();
}

void BrowseCommands::chkBrowse_Click(int index)
{
    if (index < 0 || index > 6)
        return;
    // The box at this index must exist; Connect wires only those that do.
    const bool on = Panel.chkBrowse[static_cast<size_t>(index)]->isChecked();
    const bool events = Panel.chkBrowse[5] && Panel.chkBrowse[5]->isChecked();
    if (Graph) {
        if (index <= 4) {
            Graph->setSampleVisible(index, on);
            // A channel's flags need both boxes: ticking box 2 while box 5 is clear shows its
            // samples without flags.
            Graph->setEventVisible(index, on && events);
        } else if (index == 5) {
            for (int c = 0; c < Graph->SampleDataCount(); ++c)
                Graph->setEventVisible(c, on);
            // The graph-wide flags have an index of their own, outside the loop over sample
            // channels.
            Graph->setEventVisible(kGraphFlagChannel, on);
        } else {
            Graph->setCursorVisible(on);
        }
    }
    FinalStep();
}

void BrowseCommands::cmbBrowse_Click()
{
    bool ok = false;
    // An empty or non-numeric text leaves ok false, and the graph keeps its present zoom.
    const int factor = Panel.cmbBrowse->currentText().toShort(&ok);
    if (ok && Graph)
        Graph->setZoom(factor);
    FinalStep();
}


int BrowseCommands::exportFilterText() const
{
    switch (Panel.Selection.type) {
    case LogType::IntervalTrend:
        // Five filters when the gas column reads in %LEL, four otherwise.
        return Panel.vfgBrowse && Panel.vfgBrowse->TextMatrix(0, 2).contains(QStringLiteral("%LEL")) ? 5703 : 5704;
    case LogType::AlarmTrend:
        return 5703;
    default:
        return 5701;
    }
}

bool BrowseCommands::writeText(QIODevice& out, int filterIndex, QString& error, const ExportStep& step)
{
    LogExport ex;
    ex.Selection = Panel.Selection;
    ex.FilterIndex = filterIndex;
    ex.DebugMode = DebugMode;
    ex.Interval = Logs.Interval;
    ex.Alarm = Logs.Alarm;
    ex.History = Logs.History;
    ex.SnapShot = Logs.SnapShot;
    ex.Leak = Logs.Leak;
    ex.Yield = step;
    // Filter 2 separates columns by tabs, every other filter by commas.
    const QString separator = filterIndex == 2 ? QStringLiteral("\t") : QStringLiteral(",");
    // The mark must precede all text, so it goes out before the exporter can write to the device.
    // A short write counts as a failure.
    if (const QByteArray mark = PeopleTextMark(); out.write(mark) != mark.size()) {
        error = out.errorString();
        return false;
    }
    // For these two types the exporter gets the device and writes to it itself; for the others it
    // returns the text, written below.
    const bool direct
        = Panel.Selection.type == LogType::IntervalTrend || Panel.Selection.type == LogType::BarHole;
    const QString text = ex.ExportLogData(separator, direct ? &out : nullptr);
    if (ex.Failed()) {
        error = ex.ErrorText();
        return false;
    }
    if (direct)
        return true;
    // Converted first so that the length compared with write's result is in bytes: a non-ASCII
    // character takes more than one in UTF-8.
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    if (out.write(bytes) != bytes.size()) {
        error = out.errorString();
        return false;
    }
    return true;
}

void BrowseCommands::ExportCommand()
{
    const bool text
        = (Panel.optBrowse[0] && Panel.optBrowse[0]->isChecked()) || Panel.Selection.type == LogType::BarHole;
    ExportSaveJob job;
    job.parent = &Context.Window();
    job.lastSavePath = &Context.LastSavePath;
    job.startDir = StartDir;
    job.bitmap = !text;
    job.filterList = LoadResText(text ? exportFilterText() : 5712);
    if (text) {
        job.write = [this](QIODevice& out, int index, QString& error, const ExportStep& step) {
            return writeText(out, index, error, step);
        };
    } else {
        job.write = [this](QIODevice& out, int, QString& error, const ExportStep&) {
            // The format is named because the writer gets a bare device, with no file suffix given
            // to choose by.
            QImageWriter writer(&out, "BMP");
            if (!Graph || !writer.write(Graph->Picture())) {
                error = writer.errorString();
                return false;
            }
            return true;
        };
    }
    const ExportSaveOutcome outcome = RunExportSave(job);
    if (outcome == ExportSaveOutcome::Saved || outcome == ExportSaveOutcome::Declined
        || outcome == ExportSaveOutcome::Stopped)
        FinalStep();
}
