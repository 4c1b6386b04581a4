#pragma once
// The press on a warning, alarm or over-range mark (graph) or coloured event
// cell (table) of the interval trend browsed in the Log Browse panel: the alarm
// trend recorded around that event opens in the viewer. While the pointer is
// over such a mark or cell it shows the alarm picture.
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class LogBrowse;
class PanelContext;

class EventMarkLookup : public QObject {
    Q_OBJECT
public:
    // panel: the Log Browse panel whose graph and table it watches.
    EventMarkLookup(LogBrowse& panel, PanelContext& context);

    static bool IsEventFlag(const QString& flag);
    static bool IsEventCellText(const QString& text);

    // The graph's events (X, Y in its coordinates).
    void GraphMouseDown(float x, float y);
    void GraphMouseMove(float x, float y);
    // The table's: the button (1 left, 2 right) and the position in its viewport.
    void TableMouseDown(int button, const QPoint& pos);
    void TableMouseMove(const QPoint& pos);

    // Serial number of the browsed interval trend.
    std::function<QString()> BrowsedSerialNo;
    // Opens the viewer; replaceable by tests. Default: ShowTrendViewer.
    std::function<void(int32_t seqNo, double eventDate)> OpenViewer;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The date of a WARNING/ALARM/OVER mark under the pointer, with the Event box ticked.
    bool GraphMarkAt(float x, float y, double& date);
    // True when a trend was found and shown.
    bool LookUp(double eventDate);
    bool TableCellAt(const QPoint& pos, int& row, int& col) const;

    LogBrowse& Panel;
    PanelContext& Context;
};
