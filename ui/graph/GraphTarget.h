#pragma once
// Where the trend graph draws: its own persistent image, another window's
// image or a printer page. Every position and size is in twips from the
// target's top left; each target turns twips into its own device pixels, and
// fonts are sized in points by the device itself (the painter is never scaled,
// so text is not scaled twice).
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>

#include <optional>

class QPainter;
class QPaintDevice;

class GraphTarget {
public:
    virtual ~GraphTarget() = default;

    // Line styles: 0 solid, 4 dash-dot-dot (the only two the graph uses).
    enum { StyleSolid = 0, StyleDashDotDot = 4 };

    // Drawing area in twips.
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    // Text metrics in twips with the target's current font.
    virtual double TextWidth(const QString& s) const = 0;
    virtual double TextHeight(const QString& s) const = 0;
    // True for a printer page: the graph's grid background is then white.
    virtual bool IsPrinter() const { return false; }
    // One device pixel in twips (the offset of a mark's apex).
    virtual double DevicePixelTwips() const = 0;

    // A line in the colour (ForeColor when invalid), with DrawWidth and
    // DrawStyle; the current position moves to the end point.
    virtual void Line(double x1, double y1, double x2, double y2, const QColor& c = QColor()) = 0;
    // Many solid lines of one colour at once (a channel's segments); the
    // current position is left alone.
    virtual void Lines(const QVector<QLineF>& lines, const QColor& c);
    // The outline of a box.
    virtual void Box(double x1, double y1, double x2, double y2, const QColor& c = QColor()) = 0;
    // A box filled with the colour, without an outline (the ground of a
    // label that a line must not run through).
    virtual void FillBox(double x1, double y1, double x2, double y2, const QColor& c);
    // The text with its top left at CurrentX, CurrentY in ForeColor; the
    // position moves to the text's end (the line is kept open).
    virtual void Print(const QString& s) = 0;
    // A triangle filled with FillColor, outlined in ForeColor.
    virtual void Polygon(const QVector<QPointF>& corners) = 0;
    // Called around one repaint onto this target.
    virtual bool Begin() { return true; }
    virtual void End() {}

    // Target-wide settings, changed by the drawing and not restored.
    QColor ForeColor = Qt::black;
    QColor BackColor = Qt::white;
    QColor FillColor = Qt::black;
    int FillStyle = 1; // 0 solid, 1 transparent
    float DrawWidth = 1; // pen width in device pixels
    int DrawStyle = StyleSolid;
    double CurrentX = 0;
    double CurrentY = 0;
    QFont Font;
};

// Draws through a QPainter onto its device (an image, a widget's pixmap or a
// printer page). Either it owns the painter for the length of a repaint
// (device form) or it uses a painter the caller has begun (printer form: the
// caller's report lines and the graph share one page).
class PainterTarget : public GraphTarget {
public:
    // A device painted by this target between Begin and End.
    explicit PainterTarget(QPaintDevice* device, bool printer = false);
    // A painter that the caller began and ends; the area is its device's.
    explicit PainterTarget(QPainter* painter, bool printer = false);
    ~PainterTarget() override;

    double ScaleWidth() const override;
    double ScaleHeight() const override;
    double TextWidth(const QString& s) const override;
    double TextHeight(const QString& s) const override;
    bool IsPrinter() const override { return m_printer; }
    double DevicePixelTwips() const override;
    void Line(double x1, double y1, double x2, double y2, const QColor& c = QColor()) override;
    void Lines(const QVector<QLineF>& lines, const QColor& c) override;
    void Box(double x1, double y1, double x2, double y2, const QColor& c = QColor()) override;
    void FillBox(double x1, double y1, double x2, double y2, const QColor& c) override;
    void Print(const QString& s) override;
    void Polygon(const QVector<QPointF>& corners) override;
    bool Begin() override;
    void End() override;

    // Device pixels per twip on this target.
    double PixelsPerTwipX() const;
    double PixelsPerTwipY() const;

protected:
    // The device's resolution in dots per inch; an own image uses the
    // screen's (its pixels are screen pixels).
    virtual double DpiX() const;
    virtual double DpiY() const;
    QPaintDevice* device() const;
    void applyPen(const QColor& c, int style);
    // Metrics and laid-out texts of the current font: a graph repeats the
    // same few flag texts thousands of times.
    const QFontMetricsF& metrics() const;
    const QStaticText& staticText(const QString& s) const;

private:
    QPaintDevice* m_device = nullptr;
    QPainter* m_painter = nullptr;
    bool m_ownPainter = false;
    bool m_printer = false;
    mutable QFont m_cacheFont;
    mutable std::optional<QFontMetricsF> m_metrics;
    mutable QHash<QString, double> m_widths;
    mutable QHash<QString, QStaticText> m_texts;
};
