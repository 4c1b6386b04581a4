#pragma once
// uclZelGraph: the trend graph control. Channels of float values over a common
// time axis of up to 16,361 points, per-channel event marks with flag texts,
// global flags tied to points, automatic value axes, a cursor with a readout
// and a zoom with a scroll bar. It draws into its own persistent image
// (picGraph) or, while DrawObj names another target, onto a window's image or
// a printer page.
//
// Feeding contract (every feeder follows it, every user relies on it):
//   1. Clear().
//   2. setCursorVisible(), and the font's bold flag through Font()/setFont().
//   3. Per channel: ch = AddSample(name, colour, "#0.0"[, full scale]), then
//      setEventVisible(ch, ...).
//   4. setTitleTop, setTitleBottom, setFormatX (has no effect on the labels).
//   5. Points from 0 upwards: setValueX(n, date), then setValueY(ch, n, v) for
//      each channel, v = NoValue for no reading (value codes, disabled gases).
//   6. Events per channel after all points: setEventX(ch, k, date),
//      setEventFlag(ch, k, text), then setEventCount(ch, count).
//   7. setSampleCount(number of points).
//   8. setSampleVisible(ch, enabled).
//   9. Optionally global flags: setEventFlag(GlobalFlags, point, text) and
//      setEventVisible(GlobalFlags, true).
//  10. setZoom(1), setMinX(0), setMaxX(0), setMinY(0), setMaxY(0), Refresh().
//
// Units: X is whole seconds since point 0 (MinX, MaxX, PosXStp, event
// positions, the cursor); positions and sizes are twips on the drawing target.
// Colours are kept as the settings keep them: red + 256 green + 65536 blue.
// Dates are OLE dates (core/OleDate.h).
//
// Results: a setter returns false for an index outside a table or an overflow
// (and stores nothing, unless said); the silent cases (a channel not below the
// channel count where noted, DataX(16360) and beyond) store nothing and return
// true. A read outside a table gives 0 or "". The event tables grow with the
// events written: every mark a feeder gives is drawn.
#include "GraphTarget.h"

#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QScrollBar;

class uclZelGraph : public QWidget {
    Q_OBJECT
    // The colours the host keeps in its settings file (as red + 256 green +
    // 65536 blue).
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int CursorColor READ CursorColor WRITE setCursorColor)
    Q_PROPERTY(int ScaleColor READ ScaleColor WRITE setScaleColor)
    // The persisted properties with their defaults (a host that stores them
    // writes only values that differ from these).
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled_ RESET resetEnabled)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance RESET resetAppearance)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle RESET resetBorderStyle)

public:
    explicit uclZelGraph(QWidget* parent = nullptr);
    ~uclZelGraph() override;

    // The no-value marker: exactly the float with bits BC23D70A (-0.01).
    static constexpr uint32_t NoValueBits = 0xBC23D70Au;
    static float NoValue();
    static bool IsNoValue(float v);

    // Capacities. MaxSamples is the largest point index, not the count;
    // MaxEvents the largest event index of a channel (far beyond what an
    // instrument's memory holds: a guard, not a limit a log meets).
    static constexpr int PointSlots = 16361;
    static constexpr int MaxSamples() { return 16360; }
    static constexpr int MaxEvents() { return (1 << 22) - 1; }
    // A channel index that the feeders use for the global flags (any index
    // not below the channel count reaches them).
    static constexpr int GlobalFlags = 1000;

    // ---- Channels ----
    // Adds a channel and returns its slot: slot 0 while slot 0 has no name,
    // else the spare slot (the tables grow by one). An empty format keeps the
    // slot's previous one. The channel's marks start hidden.
    int32_t AddSample(const QString& name, int32_t colour = 0, const QString& format = QString(),
                      float fullScale = 10);
    // Empties channels, events and global flag texts, the cursor's readout
    // and the empty graph's reason; SampleCount, cursor and readout offset
    // become 0. Keeps the points' dates and seconds, the
    // global flags' visibility, MinX/MaxX, Zoom, titles, colours, line widths,
    // the drawing rectangle and DrawObj.
    void Clear();
    // Number of channels (the channel table's upper index; 1 when empty).
    int32_t SampleDataCount() const;
    bool setSampleDataCount(int32_t) { return true; } // no effect
    QString ValueName(int ch) const;
    bool setValueName(int ch, const QString& name);
    int32_t ValueColor(int ch) const;
    bool setValueColor(int ch, int32_t colour);
    bool SampleVisible(int ch) const;
    bool setSampleVisible(int ch, bool visible);
    // The channel's number format (as "#0.0"); an index up to the spare slot.
    QString FormatY(int ch = 0) const;
    bool setFormatY(const QString& format, int ch = 0);
    // Value range of a channel; MaxY 0 asks for automatic scaling at the next
    // repaint, which then stays until MaxY is set to 0 again.
    float MinY(int ch = 0) const;
    float MaxY(int ch = 0) const;
    bool setMinY(float v, int ch = 0);
    bool setMaxY(float v, int ch = 0);
    // The computed label step of a channel (write: no effect).
    float PosYStp(int ch = 0) const;
    bool setPosYStp(float, int = 0) { return true; }

    // ---- Points ----
    // Point n's date (0..16360). A write computes the point's whole seconds
    // from point 0's date as stored now (half to even); point 0 has 0. A date
    // too far from point 0 for 32-bit seconds is kept but returns false.
    double valueX(int n) const;
    bool setValueX(int n, double date);
    // As valueX, but a write ignores n >= 16360 and raises SampleCount to n.
    double DataX(int n) const { return valueX(n); }
    bool setDataX(int n, double date);
    // Whole seconds of point n since point 0 (0 outside the table).
    int32_t PointSeconds(int n) const;
    // Value of channel ch at point n; a write raises the channel's last point
    // index to n (a channel not below the count is ignored).
    float valueY(int ch, int n) const;
    bool setValueY(int ch, int n, float v);
    // Point n of channel ch stands for a reading over the range, plotted at
    // the full scale: the cursor readout says OVER, as the table does.
    bool ValueOver(int ch, int n) const;
    bool setValueOver(int ch, int n, bool over);
    // The highest point index written for the channel.
    int LastPoint(int ch) const;
    // Number of points used by layout, labels and cursor (0..16361).
    int16_t SampleCount() const { return m_sampleCount; }
    bool setSampleCount(int16_t n);

    // ---- Events ----
    // Event n (0..MaxEvents) of channel ch: its date; a write stores the date
    // and its seconds (0 while point 0 has no date) and raises EventCount(ch)
    // to n (not n + 1: callers set EventCount themselves).
    double EventX(int ch, int n) const;
    bool setEventX(int ch, int n, double date);
    int32_t EventSeconds(int ch, int n) const;
    // Flag text of event n of ch; with ch not below the channel count, the
    // global flag of point n (0..MaxSamples). An empty text is neither drawn
    // nor found.
    QString EventFlag(int ch, int n) const;
    bool setEventFlag(int ch, int n, const QString& text);
    // The channel's marks, or (ch not below the count) the global flags.
    bool EventVisible(int ch) const;
    bool setEventVisible(int ch, bool visible);
    // Number of events of ch to draw.
    int32_t EventCount(int ch) const;
    bool setEventCount(int ch, int32_t n);
    // The vertical position (twips) of ch's marks at the last drawing; the
    // global flags' with ch not below the count.
    float MarkRow(int ch) const;
    // The last drawing's marks: the events and global flags it showed (every
    // one inside the window), and the shapes it drew for them (marks that
    // fall on one device pixel of one row share a shape).
    int32_t MarksDrawn() const { return m_marksDrawn; }
    int32_t MarkShapesDrawn() const { return m_markShapes; }
    // The kinds of mark, most severe last: an alarm (ALARM, STEL, TWA, OVER)
    // is drawn red and larger with a dark edge, a warning orange, any other
    // event in its channel's colour. Marks that share a pixel show the most
    // severe kind among them, and flag texts go to the most severe first.
    enum MarkKind { MarkOther = 0, MarkWarning = 1, MarkAlarm = 2 };
    static MarkKind KindOfFlag(const QString& flag);
    // A flag as the graph shows it, in the session's language; the flag
    // itself (a value code's text) stays the key of its kind and its look-up.
    static QString ShownFlag(const QString& flag);
    // A time label: the date in the label format, or, for a log whose start
    // date could not be read (its dates counted from that unread date), the
    // time since its start as "+h:mm:ss".
    QString TimeLabel(double date) const;
    // The last drawing's channel mark shapes of one kind.
    int32_t MarkShapesDrawn(MarkKind kind) const { return m_kindShapes[kind]; }
    // Why the last repaint could not draw the graph ("" when it drew it or
    // had nothing to draw); shown on the graph when it has a title.
    QString CannotDraw() const { return m_cannotDraw; }
    // Why a graph without points is empty (a log that is no longer read),
    // shown in their place, titled or not; Clear forgets it.
    void setEmptyReason(const QString& why) { m_emptyReason = why; }

    // ---- X axis, titles, layout ----
    float MinX() const { return m_minX; }
    float MaxX() const { return m_maxX; }
    void setMinX(float v) { m_minX = v; }
    void setMaxX(float v) { m_maxX = v; }
    // The labels always use "mm/dd hh:nn:ss": the control writes it back at
    // every drawing, whatever a caller set.
    QString FormatX() const { return m_formatX; }
    void setFormatX(const QString& f) { m_formatX = f; }
    QString ScaleXFormat() const { return m_formatX; }
    void setScaleXFormat(const QString& f) { m_formatX = f; }
    float PosXStp() const { return m_posXStp; }
    bool setPosXStp(float) { return true; } // no effect
    QString TitleTop() const { return m_titleTop; }
    void setTitleTop(const QString& t) { m_titleTop = t; }
    QString TitleBottom() const { return m_titleBottom; }
    void setTitleBottom(const QString& t) { m_titleBottom = t; }
    // Seconds to a horizontal position and back, value to a vertical position
    // and back, with the last layout's results.
    float xPos(float x) const;
    float yPos(float value, int ch = 0) const;
    float xData(float x) const;
    float yData(float y, int ch = 0) const;
    // The last layout's plot rectangle (twips on the drawing target).
    QRectF PlotRect() const { return QRectF(m_left, m_top, m_width, m_height); }

    // ---- Drawing target ----
    // nullptr (the start value) is the own image picGraph. The target stays
    // the caller's: it must outlive its use here (set nullptr when done).
    GraphTarget* DrawObj() const { return m_drawObj; }
    void setDrawObj(GraphTarget* target) { m_drawObj = target; }
    // The drawing rectangle on another target; a width or height of 0 is
    // replaced by picGraph's at the next repaint. SetDrawLeft enters the
    // plot's left edge twice on such a target (as the printouts expect).
    float SetDrawLeft() const { return m_drawLeft; }
    float SetDrawTop() const { return m_drawTop; }
    float SetDrawWidth() const { return m_drawWidth; }
    float SetDrawHeight() const { return m_drawHeight; }
    void setSetDrawLeft(float v) { m_drawLeft = v; }
    void setSetDrawTop(float v) { m_drawTop = v; }
    void setSetDrawWidth(float v) { m_drawWidth = v; }
    void setSetDrawHeight(float v) { m_drawHeight = v; }
    // Pen widths (device pixels) of the channel lines and marks, and of the
    // frame, grid and ticks.
    float DrawLineWidth() const { return m_drawLineWidth; }
    void setDrawLineWidth(float w) { m_drawLineWidth = w; }
    float ScaleLineWidth() const { return m_scaleLineWidth; }
    void setScaleLineWidth(float w) { m_scaleLineWidth = w; }
    // The drawing target's current position and text metrics.
    float CurrentX() const;
    float CurrentY() const;
    float TextWidth(const QString& s) const;
    float TextHeight(const QString& s) const;

    // ---- Colours ----
    int BackColor() const { return m_backColor; }
    void setBackColor(int c);
    int CursorColor() const { return m_cursorColor; }
    void setCursorColor(int c);
    int ScaleColor() const { return m_scaleColor; }
    void setScaleColor(int c) { m_scaleColor = c; }

    // ---- Cursor, zoom, repaint ----
    bool CursorVisible() const;
    void setCursorVisible(bool visible);
    // While False only Refresh repaints (a resize or paint request does not).
    bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on) { m_autoRedraw = on; }
    // Zoom factor: the window shows SampleCount / Zoom points, hslWidth
    // scrolls it. A factor below 1 is refused (false); with SampleCount 1 or
    // less nothing happens. No repaint: call Refresh.
    int16_t Zoom() const { return m_zoom; }
    bool setZoom(int16_t z);
    // The cursor's point index and the readout's vertical shift (screen
    // pixels); the cursor keys and a mouse press change them.
    float CursorPoint() const { return m_cursorPoint; }
    void setCursorPoint(float c) { m_cursorPoint = c; }
    float ReadoutOffset() const { return m_readoutOffset; }
    // A full repaint onto DrawObj (also when AutoRedraw is False).
    void Refresh();
    // Drawing onto picGraph put off while a panel builds the graph out of
    // sight (its size still moving): what was asked for is drawn once, when
    // the last hold ends.
    class DrawingHeld {
    public:
        explicit DrawingHeld(uclZelGraph* graph);
        ~DrawingHeld();
        DrawingHeld(const DrawingHeld&) = delete;
        DrawingHeld& operator=(const DrawingHeld&) = delete;

    private:
        QPointer<uclZelGraph> m_graph;
    };
    // Clears picGraph's image to BackColor.
    void Cls();
    // picGraph's persistent image (what the copy and save commands take; the
    // cursor line and readout are not part of it).
    const QImage& Picture() const { return m_image; }
    // The event mark under a position: x in seconds (xData of the mouse), y
    // in twips. Gives date 0 and "" when none is near enough.
    void SearchEvent(float x, int32_t y, double& date, QString& name) const;
    // Puts the cursor line and the readout where the cursor point is (with
    // the last layout), without repainting the graph.
    void DrawCursor();
    // The point after x: 0 when x is at or before point 0, else the first
    // point whose seconds exceed x, else the last point.
    int32_t GetSampleIndex(float x) const;

    // ---- Surface ----
    bool Enabled() const { return isEnabled(); }
    void setEnabled_(bool on);
    void resetEnabled() { setEnabled_(true); }
    int Appearance() const { return m_appearance; }
    void setAppearance(int a);
    void resetAppearance() { setAppearance(1); }
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int b);
    void resetBorderStyle() { setBorderStyle(1); }
    // The names of the persisted properties written since the last call.
    QStringList TakeChangedProperties();
    bool TestDisp() const { return false; }
    void setTestDisp(bool) {}
    QFont Font() const { return font(); }
    // Shows the menu at (x, y) twips on the surface, or at the mouse.
    void PopupMenu(QMenu* menu, int flags = 0, float x = -1, float y = -1, QAction* defaultMenu = nullptr);
    // picGraph's mouse pointer: 0 default, 99 custom (MouseIcon), else a Qt
    // cursor shape + 1.
    int16_t MousePointer() const { return m_mousePointer; }
    void setMousePointer(int16_t p);
    QCursor MouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QCursor& c);
    // The demonstration data: three channels over 257 values, no dates.
    void LoadTestSamples();

    // The inner widgets, for layout by tests and hosts.
    QWidget* picGraph() const { return m_pic; }
    QScrollBar* hslWidth() const { return m_hsl; }
    QLabel* lblMsg() const { return m_lblMsg; }
    // linCursor: a line over picGraph's image (twips on picGraph).
    struct CursorLine {
        float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        int BorderStyle = 3; // 1 solid (focused), 3 dotted
        bool Visible = true;
    };
    const CursorLine& linCursor() const { return m_linCursor; }

signals:
    // The host's events; arguments by reference, so a KeyDown handler that
    // sets KeyCode to 0 stops the control's own key handling. Button: 1 left,
    // 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X, Y in twips on
    // picGraph.
    void Click();
    void DblClick();
    void KeyDown(int16_t& KeyCode, int16_t& Shift);
    void KeyPress(int16_t& KeyAscii);
    void KeyUp(int16_t& KeyCode, int16_t& Shift);
    void MouseDown(int16_t& Button, int16_t& Shift, float& X, float& Y);
    void MouseMove(int16_t& Button, int16_t& Shift, float& X, float& Y);
    void MouseUp(int16_t& Button, int16_t& Shift, float& X, float& Y);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend class ZelPicture;
    struct GraphPoint {
        double Date = 0;
        int32_t Seconds = 0;
    };
    struct GraphChannel {
        QString ValueName;
        int32_t ValueColor = 0;
        int16_t LastPoint = 0;
        QString FormatY;
        float MinY = 0, MaxY = 0, FullScale = 0, PosYStp = 0, YScale = 0;
        bool SampleVisible = false;
        std::vector<float> Values = std::vector<float>(PointSlots, 0.0f);
        std::vector<bool> Over = std::vector<bool>(PointSlots, false);
    };
    struct GraphEvent {
        double Date = 0;
        int32_t Seconds = 0;
    };
    struct GraphEvents {
        bool EventVisible = false;
        // grown to the highest index written
        std::vector<GraphEvent> Events;
        std::vector<QString> Flags;
        float MarkRow = 0;
    };

    void Repaint();
    void growEvents(int ch, int n);
    bool SetLayout(GraphTarget& t);
    // The value range and label step of each channel, then its y scale.
    void AutoRangeY();
    void AutoScaleY();
    // The width of channel n's value-label column: its widest label or name.
    double AxisColumnWidth(GraphTarget& t, int n) const;
    // On paper: lines at least 0.3 mm wide, colours dark enough for white.
    static float PenWidth(const GraphTarget& t, float width);
    static int32_t Ink(const GraphTarget& t, int32_t colour);
    // The readout's top: box moved off the event marks drawn last.
    double ReadoutClearOfMarks(const QRectF& box) const;
    void DrawScale(GraphTarget& t);
    void DrawSamples(GraphTarget& t);
    void DrawEvents(GraphTarget& t);
    void DrawMark(GraphTarget& t, double x, double y, bool up, double s, const QColor& colour, bool edged = false);
    // A graph that cannot be drawn: its titles and why, in its frame.
    void DrawCannot(GraphTarget& t, const QString& why);
    // A text centred on the target between left and right, set smaller
    // where it would not fit.
    static void PrintCentred(GraphTarget& t, const QString& text, double y, double left, double right);
    void PlaceCursor();
    GraphTarget& target() const;
    bool ownTarget() const { return m_drawObj == nullptr; }
    void ensureImage();
    void fitPicture();
    void hslWidth_Change(int value);
    // picGraph's input.
    void picMouse(QMouseEvent* e, int kind);
    void picKeyDown(QKeyEvent* e);
    void picKeyUp(QKeyEvent* e);
    void picFocus(bool in);
    int32_t secondsFrom(double date, bool& ok) const;
    // The log's time from its first point or earliest event to its last
    // point or latest event: the whole graph's window, so every event falls
    // inside it, also one after the last sample.
    float SpanStart() const;
    float SpanEnd() const;

    QWidget* m_pic = nullptr;
    QScrollBar* m_hsl = nullptr;
    QLabel* m_lblMsg = nullptr;
    CursorLine m_linCursor;
    QImage m_image;
    std::unique_ptr<GraphTarget> m_own;
    GraphTarget* m_drawObj = nullptr;

    std::vector<GraphPoint> m_points = std::vector<GraphPoint>(PointSlots);
    std::vector<GraphChannel> m_ch;
    std::vector<GraphEvents> m_ev;
    std::vector<int32_t> m_evCount;
    std::vector<QString> m_globalFlags = std::vector<QString>(PointSlots);
    bool m_globalVisible = false;
    float m_globalRow = 0;

    float m_drawLeft = 0, m_drawTop = 0, m_drawWidth = 1000, m_drawHeight = 1000;
    float m_drawLineWidth = 1, m_scaleLineWidth = 1;
    int m_scaleColor = 0;
    int m_backColor = 0xFFFFFF;
    int m_cursorColor = 0x0000FF;
    QString m_titleTop, m_titleBottom, m_formatX;
    float m_minX = 0, m_maxX = 0;
    int16_t m_zoom = 1;
    int16_t m_sampleCount = 0;
    bool m_autoRedraw = true;
    bool m_repainting = false;
    int m_drawHeld = 0;
    bool m_drawPending = false;
    float m_posXStp = 0, m_xScale = 0;
    float m_cursorPoint = 0, m_readoutOffset = 0;
    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    // The value-label columns, their distance from the frame, and how far the
    // time labels may reach, as the last layout found them.
    std::vector<double> m_axisWidth;
    double m_axisClear = 0, m_areaLeft = 0, m_areaRight = 0;
    // Where the last drawing put event marks and their flag texts.
    std::vector<QRectF> m_markRects;
    int32_t m_marksDrawn = 0, m_markShapes = 0;
    int32_t m_kindShapes[3] = {0, 0, 0};
    QString m_cannotDraw;
    QString m_emptyReason;

    int m_appearance = 1, m_borderStyle = 1;
    QStringList m_changed;
    int16_t m_mousePointer = 0;
    QCursor m_mouseIcon;
};
