#pragma once
// The Log Browse panel's graph handlers and its Export command: the Graph
// branch of the Table/Graph choice, the channel, Event and Cursor boxes, the
// zoom list, the Export Raw Data box of the data panel, and Export (text of
// the table, or a bitmap of the graph).
#include "BrowseGraphFeed.h"
#include "ExportSave.h"
#include "ZelGraphSink.h"

#include <QObject>

class LogBrowse;
class PanelContext;
class clsHistory;
class clsLeak;
class clsSnapShot;

// The main window's log objects as the panel loaded them (any may be null).
struct BrowseLogObjects {
    clsInterval* Interval = nullptr;
    clsAlarm* Alarm = nullptr;
    clsHistory* History = nullptr;
    clsSnapShot* SnapShot = nullptr;
    clsLeak* Leak = nullptr;
};

class BrowseCommands : public QObject {
    Q_OBJECT
public:
    BrowseCommands(LogBrowse& panel, PanelContext& context, QObject* parent = nullptr);

    // The graph the handlers drive (the panel's zelGraph unless a test sets
    // another) and the log objects, set by the panel.
    TrendGraphSink* Graph = nullptr;
    BrowseLogObjects Logs;

    // Connects the boxes, the zoom list, Export and Export Raw Data.
    void Connect();

    // The panel's controls as the feed sets them.
    BrowseGraphControls Controls() const;
    // Feeds the graph from the loaded log.
    void BuildBrowseGraph();

    // The Graph option's branch for a trend (run by the option's handler):
    // shows the graph; feeds it once after an open (builtFlag clear), else
    // sets the channel boxes again from the log's gases.
    void GraphChosen(bool& builtFlag);
    void chkBrowse_Click(int index);
    void cmbBrowse_Click();
    // Export (cmdBrowse(2)): text when Table is chosen or the log is a bar
    // hole, else a bitmap of the graph.
    void ExportCommand();
    // The final step of every command: redraw and focus while the graph shows.
    void FinalStep();

private:
    bool graphShown() const;
    int exportFilterText() const;
    bool writeText(QIODevice& out, int filterIndex, QString& error, const ExportStep& step);

    LogBrowse& Panel;
    PanelContext& Context;
    ZelGraphSink m_zelGraph;
};
