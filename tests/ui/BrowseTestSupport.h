/*
 * Keeps what a feed or handler sends in public fields that a test compares afterwards. AddSample
 * returns the index that later per-channel calls use; an index past the last channel means the
 * graph-wide flags in setEventVisible and setEventFlag, and is ignored by the other channel
 * setters.
 */
#pragma once
// What the browse tests share: a trend graph that records what the feed and
// the handlers send it, and the gas of their trends.
#include "BrowseGraphFeed.h"
#include "LogRecord.h"

#include <map>
#include <vector>

class RecordingGraph : public TrendGraphSink {
public:
    struct Channel {
        QString name;
        int32_t color = 0;
        QString format;
        float fullScale = 0;
        bool visible = true;
        bool eventsVisible = false;
        // Keyed by point index: a point that was not sent has no entry, and sending one again
        // overwrites it.
        std::map<int, float> y;
        std::map<int, bool> over;
        std::map<int, double> eventX;
        std::map<int, QString> flags;
        int eventCount = 0;
    };
    // Tests lower this to make a feed thin its samples.
    int maxSamples = 16360;
    std::vector<Channel> channels;
    std::map<int, double> x;
    std::map<int, QString> globalFlags;
    bool globalFlagsVisible = false;
    int sampleCount = 0;
    int zoom = 0;
    // Clear does not reset these two tallies, so a test can compare with an earlier reading.
    int clears = 0;
    int refreshes = 0;
    bool cursor = false;
    bool bold = false;
    QString top, bottom, formatX;

    void Clear() override
    {
        // Zoom, titles, cursor, font and globalFlagsVisible outlive a Clear.
        ++clears;
        channels.clear();
        x.clear();
        globalFlags.clear();
        sampleCount = 0;
    }
    void setCursorVisible(bool on) override { cursor = on; }
    void setFontBold(bool on) override { bold = on; }
    int AddSample(const QString& name, int32_t color, const QString& format, float fullScale) override
    {
        // Fills the first four members in declaration order, so reordering Channel would break
        // this; the others keep their defaults.
        channels.push_back({ name, color, format, fullScale });
        return int(channels.size()) - 1;
    }
    void setEventVisible(int ch, bool on) override
    {
        // With two channels, 0 and 1 switch one channel's marks, 2 the graph-wide flags.
        if (ch < int(channels.size()))
            channels[ch].eventsVisible = on;
        else
            globalFlagsVisible = on;
    }
    void setTitleTop(const QString& t) override { top = t; }
    void setTitleBottom(const QString& t) override { bottom = t; }
    void setFormatX(const QString& f) override { formatX = f; }
    void setValueX(int p, double d) override { x[p] = d; }
    void setValueY(int ch, int p, float v) override
    {
        if (ch < int(channels.size()))
            channels[ch].y[p] = v;
    }
    void setValueOver(int ch, int p, bool o) override
    {
        if (ch < int(channels.size()))
            channels[ch].over[p] = o;
    }
    int MaxSamples() const override { return maxSamples; }
    void setEventX(int ch, int i, double d) override
    {
        if (ch < int(channels.size()))
            channels[ch].eventX[i] = d;
    }
    void setEventFlag(int ch, int i, const QString& f) override
    {
        if (ch < int(channels.size()))
            channels[ch].flags[i] = f;
        else
            globalFlags[i] = f;
    }
    void setEventCount(int ch, int n) override
    {
        if (ch < int(channels.size()))
            channels[ch].eventCount = n;
    }
    // The number last set, not the count of points in x.
    int SampleCount() const override { return sampleCount; }
    void setSampleCount(int n) override { sampleCount = n; }
    void setSampleVisible(int ch, bool on) override
    {
        if (ch < int(channels.size()))
            channels[ch].visible = on;
    }
    void setZoom(int z) override { zoom = z; }
    // Ranges are not recorded, so no test can check them here.
    void setRanges(double, double, double, double) override { }
    void Refresh() override { ++refreshes; }
    int SampleDataCount() const override { return int(channels.size()); }
    QImage Picture() const override
    {
        // The bitmap export test expects this 40 by 30 size.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return img;
    }
};

// Gas 0 of a test trend: HC, full scale 100 with one decimal, in %LEL, enabled.
inline GasInfoRecord& SetHcGas(LogRecord& log)
{
    // The reference points into the log, so a caller can go on setting fields, as in
    // SetHcGas(interval).Max = 50.
    GasInfoRecord& g = log.GasSlot(0);
    g.Name = "HC";
    g.FullScale = 100;
    g.Point = 1;
    g.Unit = "%LEL";
    g.Enable = true;
    return g;
}
