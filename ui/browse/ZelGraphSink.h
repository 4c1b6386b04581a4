/*
 * Passes the browse feed's calls on to a uclZelGraph, so that code written against TrendGraphSink
 * can draw on the real control. Nearly everything is forwarded unchanged; the sample count, zoom
 * and axis limits are narrowed to the control's types, and the bold flag is turned into a whole
 * font. The only state is the pointer to the control.
 */
#pragma once
// The browse feed's graph interface on the real trend graph control.
#include "BrowseGraphFeed.h"
#include "uclZelGraph.h"

class ZelGraphSink : public TrendGraphSink {
public:
    explicit ZelGraphSink(uclZelGraph* graph)
        : m_g(graph)
    {
    }
    void Clear() override { m_g->Clear(); }
    void setEmptyReason(const QString& why) override { m_g->setEmptyReason(why); }
    void setCursorVisible(bool on) override { m_g->setCursorVisible(on); }
    void setFontBold(bool on) override
    {
        // Starts from the control's present font, so that family and size survive and only the
        // weight changes.
        QFont f = m_g->Font();
        f.setBold(on);
        m_g->setFont(f);
    }
    int AddSample(const QString& name, int32_t color, const QString& format, float fullScale) override
    {
        return m_g->AddSample(name, color, format, fullScale);
    }
    void setEventVisible(int ch, bool on) override { m_g->setEventVisible(ch, on); }
    void setTitleTop(const QString& t) override { m_g->setTitleTop(t); }
    void setTitleBottom(const QString& t) override { m_g->setTitleBottom(t); }
    void setFormatX(const QString& f) override { m_g->setFormatX(f); }
    void setValueX(int n, double date) override { m_g->setValueX(n, date); }
    void setValueY(int ch, int n, float v) override { m_g->setValueY(ch, n, v); }
    void setValueOver(int ch, int n, bool over) override { m_g->setValueOver(ch, n, over); }
    int MaxSamples() const override { return uclZelGraph::MaxSamples(); }
    void setEventX(int ch, int n, double date) override { m_g->setEventX(ch, n, date); }
    void setEventFlag(int ch, int n, const QString& f) override { m_g->setEventFlag(ch, n, f); }
    void setEventCount(int ch, int n) override { m_g->setEventCount(ch, n); }
    int SampleCount() const override { return m_g->SampleCount(); }
    // The control takes 16 bits here, so n must not exceed 32767 to arrive unchanged.
    void setSampleCount(int n) override { m_g->setSampleCount(static_cast<int16_t>(n)); }
    void setSampleVisible(int ch, bool on) override { m_g->setSampleVisible(ch, on); }
    void setZoom(int z) override { m_g->setZoom(static_cast<int16_t>(z)); }
    void setRanges(double minX, double maxX, double minY, double maxY) override
    {
        // Limits lose precision as float: between 32768 and 65536 its steps are 1/256.
        m_g->setMinX(static_cast<float>(minX));
        m_g->setMaxX(static_cast<float>(maxX));
        m_g->setMinY(static_cast<float>(minY));
        m_g->setMaxY(static_cast<float>(maxY));
    }
    void Refresh() override { m_g->Refresh(); }
    int SampleDataCount() const override { return m_g->SampleDataCount(); }
    QImage Picture() const override { return m_g->Picture(); }

private:
    // Not owned: nothing here deletes it, so the control must outlive the sink.
    uclZelGraph* m_g;
};
