#pragma once
// The feed of the Log Browse panel's trend graph from a loaded interval or
// alarm trend: one channel for gas 0, titles, the points (an interval trend
// compressed to the samples where something changes), event flags, the alarm
// mark and the zoom choices.
//
// The feed talks to the graph through TrendGraphSink, so tests record what it
// sends; the panel hands it the real graph control.
#include "GraphThinning.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class clsAlarm;
class clsInterval;

// The members of the graph control the feed uses.
class TrendGraphSink {
public:
    virtual ~TrendGraphSink() = default;
    virtual void Clear() = 0;
    virtual void setCursorVisible(bool on) = 0;
    virtual void setFontBold(bool on) = 0;
    // A channel in the first free slot; its index.
    virtual int AddSample(const QString& name, int32_t color, const QString& format, float fullScale) = 0;
    virtual void setEventVisible(int channel, bool on) = 0;
    virtual void setTitleTop(const QString& text) = 0;
    virtual void setTitleBottom(const QString& text) = 0;
    virtual void setFormatX(const QString& format) = 0;
    virtual void setValueX(int point, double date) = 0;
    virtual void setValueY(int channel, int point, float value) = 0;
    // The point stands for a reading over the range (plotted at full scale).
    virtual void setValueOver(int /*channel*/, int /*point*/, bool /*over*/) { }
    virtual int MaxSamples() const = 0;
    virtual void setEventX(int channel, int index, double date) = 0;
    virtual void setEventFlag(int channel, int index, const QString& flag) = 0;
    virtual void setEventCount(int channel, int count) = 0;
    virtual int SampleCount() const = 0;
    virtual void setSampleCount(int count) = 0;
    virtual void setSampleVisible(int channel, bool on) = 0;
    virtual void setZoom(int factor) = 0;
    // Both ranges 0: the control takes them from the data.
    virtual void setRanges(double minX, double maxX, double minY, double maxY) = 0;
    virtual void Refresh() = 0;
    // Why the graph shows no points, in their place (after Clear).
    virtual void setEmptyReason(const QString& /*why*/) { }
    // For the panel's handlers: the number of channels and the graph as last drawn.
    virtual int SampleDataCount() const = 0;
    virtual QImage Picture() const = 0;
};

// The panel controls the feed sets.
struct BrowseGraphControls {
    std::array<QCheckBox*, 7> chkBrowse {}; // gas channels 0-4, Event (5), Cursor (6)
    QComboBox* cmbBrowse = nullptr;
    bool graphChosen = false;               // optBrowse(1)
};

// The graph-wide flag channel and the point of an alarm trend's alarm moment.
constexpr int kGraphFlagChannel = 1000;
constexpr int kAlarmMomentPoint = 360;

// The zoom factors offered for a graph of sampleCount points.
QStringList ZoomFactorsFor(int sampleCount);

// The points of an interval trend's graph: the samples plotted, thinned when
// more of them change than capacity points hold, and the plotted value of gas
// 0 at each of them. Worked out from the log's digest (one pass over its
// samples), so a long log costs what its changes cost.
struct IntervalGraphPlan {
    std::vector<float> Values; // by point, as Fit.Samples
    std::vector<bool> Over; // by point: the table shows OVER there

    GraphThinning::Result Fit;
};
// values false: the samples only, without working out their plotted values
// (what a note of the thinning needs).
IntervalGraphPlan PlanIntervalGraph(const clsInterval& log, int32_t capacity, bool values = true);

// Feeds the graph from the log of logType (1 interval, 2 alarm; any other kind
// only clears the graph and offers zoom "1"). The kind's object may be null
// for the other kind.
void BuildBrowseGraph(TrendGraphSink& graph, const BrowseGraphControls& controls, int logType, clsInterval* interval,
    const clsAlarm* alarm);
