#include "uclZelGraph.h"

#include "DateFormat.h"
#include "Numeric.h"
#include "Twips.h"
#include "ValueCodes.h"
#include "ZelGraphMath.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A rounding that does not fit its integer, or an index outside a table met
// while drawing: the drawing stops there (caught at the public member).
struct GraphFault {};

int32_t nearestI(double v)
{
    const auto r = ToInt32(v);
    if (!r)
        throw GraphFault{};
    return *r;
}

QColor vbColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

double screenPixelX() { return PixelsToTwipsX(1); }
double screenPixelY() { return PixelsToTwipsY(1); }

// Room between a value label and what stands next to it.
constexpr double kAxisGap = 60;
// The thinnest line that shows on paper: 0.3 mm in twips.
constexpr double kPaperLineTwips = 0.3 / 25.4 * 1440;

const QString kFormatX = QStringLiteral("mm/dd hh:nn:ss");

int16_t vbKeyCode(const QKeyEvent* e)
{
    const int k = e->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z) || k == Qt::Key_Space)
        return static_cast<int16_t>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return static_cast<int16_t>(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int16_t vbShift(Qt::KeyboardModifiers m)
{
    return static_cast<int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0)
                                | (m & Qt::AltModifier ? 4 : 0));
}

int16_t vbButton(Qt::MouseButtons b)
{
    return static_cast<int16_t>((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0)
                                | (b & Qt::MiddleButton ? 4 : 0));
}

// The own image's pixels are screen pixels: its twips are the twips helper's.
class ImageTarget : public PainterTarget {
public:
    explicit ImageTarget(QImage* image) : PainterTarget(image) {}
    double DevicePixelTwips() const override { return screenPixelY(); }

protected:
    double DpiX() const override { return 1440.0 / screenPixelX(); }
    double DpiY() const override { return 1440.0 / screenPixelY(); }
};

} // namespace

// picGraph: shows the persistent image with the cursor line over it and
// passes its input to the control.
class ZelPicture : public QWidget {
public:
    explicit ZelPicture(uclZelGraph* owner) : QWidget(owner), m_g(owner)
    {
        setObjectName(QStringLiteral("picGraph"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true); // MouseMove also without a button (the mark lookup)
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), vbColor(m_g->m_backColor));
        p.drawImage(0, 0, m_g->m_image);
        const auto& l = m_g->m_linCursor;
        if (l.Visible) {
            QPen pen(vbColor(m_g->m_cursorColor));
            pen.setStyle(l.BorderStyle == 1 ? Qt::SolidLine : Qt::DotLine);
            p.setPen(pen);
            p.drawLine(QPointF(TwipsToPixelsX(l.X1), TwipsToPixelsY(l.Y1)),
                       QPointF(TwipsToPixelsX(l.X2), TwipsToPixelsY(l.Y2)));
        }
    }
    void mousePressEvent(QMouseEvent* e) override { m_g->picMouse(e, 0); }
    void mouseMoveEvent(QMouseEvent* e) override { m_g->picMouse(e, 1); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_g->picMouse(e, 2);
        if (rect().contains(e->position().toPoint()))
            emit m_g->Click();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        m_g->picMouse(e, 0);
        emit m_g->DblClick();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        m_g->picKeyDown(e);
        if (!e->text().isEmpty() && e->text().at(0).unicode() < 0x8000) {
            int16_t ascii = static_cast<int16_t>(e->text().at(0).unicode());
            emit m_g->KeyPress(ascii);
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override { m_g->picKeyUp(e); }
    void focusInEvent(QFocusEvent*) override { m_g->picFocus(true); }
    void focusOutEvent(QFocusEvent*) override { m_g->picFocus(false); }

private:
    uclZelGraph* m_g;
};

float uclZelGraph::NoValue()
{
    float f;
    const uint32_t bits = NoValueBits;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool uclZelGraph::IsNoValue(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == NoValueBits;
}

uclZelGraph::uclZelGraph(QWidget* parent) : QWidget(parent)
{
    m_pic = new ZelPicture(this);
    m_lblMsg = new QLabel(QStringLiteral("ALARM"), m_pic);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblMsg->setAutoFillBackground(false);
    m_lblMsg->adjustSize();
    m_hsl = new QScrollBar(Qt::Horizontal, this);
    m_hsl->setObjectName(QStringLiteral("hslWidth"));
    m_hsl->hide();
    connect(m_hsl, &QScrollBar::valueChanged, this, &uclZelGraph::hslWidth_Change);
    m_own = std::make_unique<ImageTarget>(&m_image);
    Clear();
    m_pic->setGeometry(rect());
    ensureImage();
}

uclZelGraph::~uclZelGraph() = default;

// ---- Channels ----

int32_t uclZelGraph::AddSample(const QString& name, int32_t colour, const QString& format, float fullScale)
{
    int r = 0;
    if (!m_ch[0].ValueName.isEmpty()) {
        r = static_cast<int>(m_ch.size()) - 1;
        m_ch.emplace_back();
        m_ev.emplace_back();
        m_evCount.push_back(0);
    }
    GraphChannel& c = m_ch[r];
    c.ValueName = name;
    c.ValueColor = colour;
    c.SampleVisible = true;
    c.FullScale = fullScale;
    if (!format.isEmpty())
        c.FormatY = format;
    m_ev[r].EventVisible = false;
    return r;
}

void uclZelGraph::Clear()
{
    m_ch.clear();
    m_ch.resize(2);
    m_ev.clear();
    m_ev.resize(2);
    m_evCount.assign(2, 0);
    m_sampleCount = 0;
    m_cursorPoint = 0;
    m_readoutOffset = 0;
    for (int i = 0; i < MaxEvents(); ++i)
        m_globalFlags[i].clear();
}

int32_t uclZelGraph::SampleDataCount() const { return static_cast<int32_t>(m_ch.size()) - 1; }

QString uclZelGraph::ValueName(int ch) const
{
    return ch >= 0 && ch < SampleDataCount() ? m_ch[ch].ValueName : QString();
}

bool uclZelGraph::setValueName(int ch, const QString& name)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].ValueName = name;
    return true;
}

int32_t uclZelGraph::ValueColor(int ch) const
{
    return ch >= 0 && ch < SampleDataCount() ? m_ch[ch].ValueColor : 0;
}

bool uclZelGraph::setValueColor(int ch, int32_t colour)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].ValueColor = colour;
    return true;
}

bool uclZelGraph::SampleVisible(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) && m_ch[ch].SampleVisible;
}

bool uclZelGraph::setSampleVisible(int ch, bool visible)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].SampleVisible = visible;
    return true;
}

QString uclZelGraph::FormatY(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].FormatY : QString();
}

bool uclZelGraph::setFormatY(const QString& format, int ch)
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()))
        return false;
    m_ch[ch].FormatY = format;
    return true;
}

float uclZelGraph::MinY(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].MinY : 0.0f;
}

float uclZelGraph::MaxY(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].MaxY : 0.0f;
}

bool uclZelGraph::setMinY(float v, int ch)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].MinY = v;
    return true;
}

bool uclZelGraph::setMaxY(float v, int ch)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].MaxY = v;
    return true;
}

float uclZelGraph::PosYStp(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].PosYStp : 0.0f;
}

// ---- Points ----

int32_t uclZelGraph::secondsFrom(double date, bool& ok) const
{
    // In 64 bits first: a date far from point 0 (point 0 never set) must not
    // wrap; it is refused as an overflow.
    const auto r = ToInt32((date - m_points[0].Date) * 86400.0);
    ok = r.has_value();
    return r.value_or(0);
}

double uclZelGraph::valueX(int n) const
{
    return n >= 0 && n < PointSlots ? m_points[n].Date : 0.0;
}

bool uclZelGraph::setValueX(int n, double date)
{
    if (n < 0 || n >= PointSlots)
        return false;
    m_points[n].Date = date;
    if (n == 0) {
        m_points[0].Seconds = 0;
        return true;
    }
    bool ok = false;
    const int32_t s = secondsFrom(date, ok);
    if (!ok)
        return false; // the date stays, its seconds are not valid
    m_points[n].Seconds = s;
    return true;
}

bool uclZelGraph::setDataX(int n, double date)
{
    if (n < 0)
        return false;
    if (n >= MaxSamples())
        return true;
    const bool ok = setValueX(n, date);
    if (m_sampleCount < n)
        m_sampleCount = static_cast<int16_t>(n);
    return ok;
}

int32_t uclZelGraph::PointSeconds(int n) const
{
    return n >= 0 && n < PointSlots ? m_points[n].Seconds : 0;
}

float uclZelGraph::valueY(int ch, int n) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()) || n < 0 || n >= PointSlots)
        return 0.0f;
    return m_ch[ch].Values[n];
}

bool uclZelGraph::setValueY(int ch, int n, float v)
{
    if (ch < 0 || n < 0 || n >= PointSlots)
        return false;
    if (ch >= SampleDataCount())
        return true;
    GraphChannel& c = m_ch[ch];
    c.Values[n] = v;
    if (c.LastPoint < n)
        c.LastPoint = static_cast<int16_t>(n);
    return true;
}

int uclZelGraph::LastPoint(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].LastPoint : 0;
}

bool uclZelGraph::setSampleCount(int16_t n)
{
    // More points than the table holds would make every drawing read past it.
    if (n > PointSlots)
        return false;
    m_sampleCount = n;
    return true;
}

// ---- Events ----

double uclZelGraph::EventX(int ch, int n) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ev.size()) || n < 0 || n >= EventSlots)
        return 0.0;
    return m_ev[ch].Events[n].Date;
}

int32_t uclZelGraph::EventSeconds(int ch, int n) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ev.size()) || n < 0 || n >= EventSlots)
        return 0;
    return m_ev[ch].Events[n].Seconds;
}

bool uclZelGraph::setEventX(int ch, int n, double date)
{
    if (ch < 0 || ch >= static_cast<int>(m_ev.size()) || n < 0)
        return false;
    if (n >= MaxEvents())
        return true;
    GraphEvent& e = m_ev[ch].Events[n];
    e.Date = date;
    if (std::nearbyint(m_points[0].Date) == 0) {
        e.Seconds = 0;
    } else {
        bool ok = false;
        const int32_t s = secondsFrom(date, ok);
        if (!ok)
            return false;
        e.Seconds = s;
    }
    if (m_evCount[ch] < n)
        m_evCount[ch] = static_cast<int16_t>(n);
    return true;
}

QString uclZelGraph::EventFlag(int ch, int n) const
{
    if (ch < 0 || n < 0 || n >= EventSlots)
        return QString();
    if (ch >= SampleDataCount())
        return m_globalFlags[n];
    return m_ev[ch].Flags[n];
}

bool uclZelGraph::setEventFlag(int ch, int n, const QString& text)
{
    if (ch < 0 || n < 0)
        return false;
    if (n >= MaxEvents())
        return true;
    if (ch >= SampleDataCount())
        m_globalFlags[n] = text;
    else
        m_ev[ch].Flags[n] = text;
    return true;
}

bool uclZelGraph::EventVisible(int ch) const
{
    if (ch < 0)
        return false;
    return ch >= SampleDataCount() ? m_globalVisible : m_ev[ch].EventVisible;
}

bool uclZelGraph::setEventVisible(int ch, bool visible)
{
    if (ch < 0)
        return false;
    if (ch >= SampleDataCount())
        m_globalVisible = visible;
    else
        m_ev[ch].EventVisible = visible;
    return true;
}

int16_t uclZelGraph::EventCount(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_evCount.size()) ? m_evCount[ch] : 0;
}

bool uclZelGraph::setEventCount(int ch, int16_t n)
{
    if (ch < 0 || ch >= static_cast<int>(m_evCount.size()))
        return false;
    m_evCount[ch] = n;
    return true;
}

float uclZelGraph::MarkRow(int ch) const
{
    if (ch < 0)
        return 0.0f;
    return ch >= SampleDataCount() ? m_globalRow : m_ev[ch].MarkRow;
}

// ---- Coordinates ----

float uclZelGraph::xPos(float x) const { return (x - m_minX) * m_xScale + m_left; }

float uclZelGraph::yPos(float value, int ch) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()))
        return m_top + m_height;
    const GraphChannel& c = m_ch[ch];
    return m_top + m_height - (value - c.MinY) * c.YScale;
}

float uclZelGraph::xData(float x) const
{
    if (m_xScale == 0)
        return m_minX;
    return (x - m_left) / m_xScale + m_minX;
}

float uclZelGraph::yData(float y, int ch) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()))
        return 0.0f;
    const GraphChannel& c = m_ch[ch];
    if (c.YScale == 0)
        return c.MinY;
    return (m_top + m_height - y) / c.YScale + c.MinY;
}

float uclZelGraph::PenWidth(const GraphTarget& t, float width)
{
    // A pen of a few printer dots is a hairline on paper.
    if (!t.IsPrinter() || t.DevicePixelTwips() <= 0)
        return width;
    return std::max(width, static_cast<float>(kPaperLineTwips / t.DevicePixelTwips()));
}

int32_t uclZelGraph::Ink(const GraphTarget& t, int32_t colour)
{
    return t.IsPrinter() ? ZelGraphMath::InkOnWhite(colour) : colour;
}

GraphTarget& uclZelGraph::target() const
{
    if (m_drawObj)
        return *m_drawObj;
    m_own->Font = m_pic->font();
    m_own->BackColor = vbColor(m_backColor);
    return *m_own;
}

float uclZelGraph::CurrentX() const { return static_cast<float>(target().CurrentX); }
float uclZelGraph::CurrentY() const { return static_cast<float>(target().CurrentY); }
float uclZelGraph::TextWidth(const QString& s) const { return static_cast<float>(target().TextWidth(s)); }
float uclZelGraph::TextHeight(const QString& s) const { return static_cast<float>(target().TextHeight(s)); }

// ---- Colours and surface ----

void uclZelGraph::setBackColor(int c)
{
    m_backColor = c;
    Cls();
}

void uclZelGraph::setCursorColor(int c)
{
    m_cursorColor = c;
    m_pic->update();
}

bool uclZelGraph::CursorVisible() const { return m_linCursor.Visible; }

void uclZelGraph::setCursorVisible(bool visible)
{
    m_linCursor.Visible = visible;
    m_lblMsg->setVisible(visible);
    m_pic->update();
}

void uclZelGraph::setEnabled_(bool on)
{
    QWidget::setEnabled(on);
    m_changed << QStringLiteral("Enabled");
}

void uclZelGraph::setAppearance(int a)
{
    m_appearance = a;
    m_changed << QStringLiteral("Appearance");
    resizeEvent(nullptr);
}

void uclZelGraph::setBorderStyle(int b)
{
    m_borderStyle = b;
    m_changed << QStringLiteral("BorderStyle");
    resizeEvent(nullptr);
}

QStringList uclZelGraph::TakeChangedProperties()
{
    QStringList out;
    out.swap(m_changed);
    out.removeDuplicates();
    return out;
}

void uclZelGraph::PopupMenu(QMenu* menu, int, float x, float y, QAction* defaultMenu)
{
    if (!menu)
        return;
    if (defaultMenu)
        menu->setDefaultAction(defaultMenu);
    const QPoint at = x >= 0 && y >= 0 ? mapToGlobal(QPoint(TwipsToPixelsX(x), TwipsToPixelsY(y))) : QCursor::pos();
    menu->exec(at);
}

void uclZelGraph::setMousePointer(int16_t p)
{
    m_mousePointer = p;
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,   Qt::ArrowCursor,     Qt::CrossCursor,    Qt::IBeamCursor,  Qt::ArrowCursor,
        Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,  Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor, Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,   Qt::WhatsThisCursor,
        Qt::SizeAllCursor};
    if (p == 99)
        m_pic->setCursor(m_mouseIcon);
    else if (p > 0 && p < static_cast<int>(std::size(shapes)))
        m_pic->setCursor(shapes[p]);
    else
        m_pic->unsetCursor();
}

void uclZelGraph::setMouseIcon(const QCursor& c)
{
    m_mouseIcon = c;
    if (m_mousePointer == 99)
        m_pic->setCursor(c);
}

void uclZelGraph::resizeEvent(QResizeEvent*)
{
    const int b = m_borderStyle == 1 ? 1 : 0;
    // The surface's border, as a frame around picGraph.
    setContentsMargins(b, b, b, b);
    fitPicture();
    Repaint();
    update();
}

void uclZelGraph::fitPicture()
{
    // picGraph fills the surface, less the scroll bar and 60 while zoomed.
    const QRect inner = contentsRect();
    int picH = inner.height();
    if (m_zoom > 1)
        picH -= m_hsl->sizeHint().height() + TwipsToPixelsY(60);
    m_pic->setGeometry(inner.x(), inner.y(), inner.width(), std::max(1, picH));
    ensureImage();
}

void uclZelGraph::ensureImage()
{
    const QSize s(std::max(1, m_pic->width()), std::max(1, m_pic->height()));
    if (m_image.size() != s) {
        m_image = QImage(s, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(1440.0 / screenPixelX() / 0.0254));
        m_image.setDotsPerMeterX(dpm);
        m_image.setDotsPerMeterY(static_cast<int>(std::lround(1440.0 / screenPixelY() / 0.0254)));
        m_image.fill(vbColor(m_backColor));
    }
}

void uclZelGraph::Cls()
{
    ensureImage();
    m_image.fill(vbColor(m_backColor));
    m_pic->update();
}

// ---- Repaint ----

void uclZelGraph::Refresh()
{
    m_repainting = true;
    Repaint();
    m_repainting = false;
}

void uclZelGraph::Repaint()
{
    if (!m_autoRedraw && !m_repainting)
        return;
    const QRect inner = contentsRect();
    fitPicture();
    if (m_drawWidth == 0)
        m_drawWidth = static_cast<float>(PixelsToTwipsX(m_pic->width()));
    if (m_drawHeight == 0)
        m_drawHeight = static_cast<float>(PixelsToTwipsY(m_pic->height()));
    if (m_sampleCount <= 0)
        return;
    Cls();
    GraphTarget& t = target();
    if (!t.Begin())
        return;
    try {
        SetLayout(t);
        if (!m_hsl->isHidden()) {
            const int h = m_hsl->sizeHint().height();
            m_hsl->setGeometry(inner.x(), inner.y() + inner.height() - h - TwipsToPixelsY(60), inner.width(), h);
        }
        if (m_xScale > 0) {
            DrawScale(t);
            DrawSamples(t);
            DrawEvents(t);
            t.End();
            DrawCursor();
        } else {
            // nothing to scale (every point in one second): no readout of
            // another log stays on it
            m_lblMsg->clear();
        }
    } catch (const GraphFault&) {
        // A value that does not fit: the drawing ends where it is.
    }
    t.End();
    m_pic->update();
}

bool uclZelGraph::SetLayout(GraphTarget& t)
{
    m_formatX = kFormatX;
    const int titles = (m_titleTop.isEmpty() ? 0 : 1) + (m_titleBottom.isEmpty() ? 0 : 1);
    const int count = SampleDataCount();
    const int half = nearestI(count / 2.0);
    // The value ranges first: the widest value label decides where the
    // frame may stand.
    AutoRangeY();
    double rightSum = 0, leftSum = m_drawLeft;
    double leftColumns = 0, rightColumns = 0;
    m_axisWidth.assign(static_cast<size_t>(count), 530.0);
    for (int n = 0; n < count; ++n) {
        const double w = t.TextWidth(m_ch[n].FormatY);
        rightSum += w + 240;
        if (n <= half)
            leftSum += w + 180;
        if (!m_ch[n].SampleVisible)
            continue;
        const double column = AxisColumnWidth(t, n);
        m_axisWidth[static_cast<size_t>(n)] = column;
        (n <= half ? leftColumns : rightColumns) += column;
    }
    // The value labels stand clear of the frame and its ticks.
    m_axisClear = 4 * screenPixelX() + kAxisGap;
    if (rightColumns > 0)
        rightSum = std::max(rightSum, rightColumns + m_axisClear);
    const double leftNeeded = m_drawLeft + leftColumns + m_axisClear;
    const double h1 = t.TextHeight(m_titleBottom);
    const double top = titles > 0 ? h1 + 120 : 120;
    const double rest = t.TextHeight(QStringLiteral("8")) + (titles + 1) * h1 + 120;
    if (ownTarget()) {
        m_left = static_cast<float>(std::max(leftSum, leftNeeded));
        m_top = static_cast<float>(top);
        m_width = static_cast<float>(t.ScaleWidth() - rightSum - (m_left - leftSum));
        m_height = static_cast<float>(t.ScaleHeight() - rest);
    } else {
        m_left = static_cast<float>(std::max(leftSum + m_drawLeft, leftNeeded));
        m_top = static_cast<float>(m_drawTop + top);
        m_width = static_cast<float>(m_drawWidth - rightSum - (m_left - (leftSum + m_drawLeft)));
        m_height = static_cast<float>(m_drawHeight - rest);
    }
    if (m_width <= 0)
        m_width = 1;
    if (m_height <= 0)
        m_height = 1;
    // Where the time labels may reach.
    m_areaLeft = ownTarget() ? 0.0 : m_drawLeft;
    m_areaRight = std::min(t.ScaleWidth(), static_cast<double>(m_left) + m_width + rightSum);

    if (m_maxX == 0)
        m_minX = 0;
    if (m_maxX <= 0 || m_minX >= m_maxX) {
        double mx = -1e11;
        for (int i = 0; i < m_sampleCount; ++i)
            mx = std::max(mx, static_cast<double>(m_points[i].Seconds));
        m_maxX = static_cast<float>(mx);
    }
    m_posXStp = (m_maxX - m_minX) / 10;
    m_xScale = m_maxX != m_minX ? m_width / (m_maxX - m_minX) : 0.0f;
    AutoScaleY();
    return true;
}

double uclZelGraph::AxisColumnWidth(GraphTarget& t, int n) const
{
    const GraphChannel& c = m_ch[n];
    double widest = 0;
    const int32_t labels = c.PosYStp == 0 ? 0 : nearestI((c.MaxY - c.MinY) / c.PosYStp);
    for (int k = 0; k <= labels; ++k)
        widest = std::max(widest, t.TextWidth(FormatDecimalNumber(k * c.PosYStp + c.MinY, c.FormatY)));
    const QFont saved = t.Font;
    if (c.ValueName.size() >= 4 && saved.pointSizeF() > 0) {
        QFont f = t.Font;
        f.setPointSizeF(f.pointSizeF() * 2 / 3);
        t.Font = f;
    }
    widest = std::max(widest, t.TextWidth(c.ValueName));
    t.Font = saved;
    return std::max(530.0, widest + kAxisGap);
}

void uclZelGraph::AutoRangeY()
{
    const int count = SampleDataCount();
    for (int n = 0; n < count; ++n) {
        GraphChannel& c = m_ch[n];
        const int sc = std::min<int>(m_sampleCount, PointSlots);
        if (c.MaxY == 0) {
            float m = 0;
            for (int i = 0; i < sc; ++i)
                m = i == 0 ? c.Values[0] : std::min(m, c.Values[i]);
            const auto v = ZelGraphMath::AutoMinY(m);
            if (!v)
                throw GraphFault{};
            c.MinY = *v;
        }
        if (c.MaxY <= 0 || c.MinY >= c.MaxY) {
            float M = -1e11f;
            for (int i = 0; i < sc; ++i)
                M = std::max(M, c.Values[i]);
            const auto v = ZelGraphMath::AutoMaxY(M, c.FullScale);
            if (!v)
                throw GraphFault{};
            c.MaxY = *v;
        }
        c.PosYStp = (c.MaxY - c.MinY) / 10;
    }
}

void uclZelGraph::AutoScaleY()
{
    for (int n = 0; n < SampleDataCount(); ++n) {
        GraphChannel& c = m_ch[n];
        c.YScale = c.MaxY != c.MinY ? m_height / (c.MaxY - c.MinY) : 0.0f;
    }
}

void uclZelGraph::DrawScale(GraphTarget& t)
{
    const QColor b = t.BackColor;
    const int32_t background = t.IsPrinter() ? 0xFFFFFF : b.red() + 256 * b.green() + 65536 * b.blue();
    t.DrawWidth = PenWidth(t, m_scaleLineWidth);
    const double left = m_left, top = m_top, width = m_width, height = m_height;
    const int32_t scale = Ink(t, m_scaleColor);
    t.Box(left, top, left + width, top + height, vbColor(scale));
    t.ForeColor = vbColor(scale);
    const QColor grid = vbColor(ZelGraphMath::BlendColor(background, scale, 0.8f));

    const double th = t.TextHeight(QStringLiteral("8888"));
    if (!m_titleTop.isEmpty()) {
        t.CurrentX = (t.ScaleWidth() - t.TextWidth(m_titleTop)) / 2;
        t.CurrentY = top - 1.5 * th;
        t.Print(m_titleTop);
    }
    if (!m_titleBottom.isEmpty()) {
        t.CurrentX = (t.ScaleWidth() - t.TextWidth(m_titleBottom)) / 2;
        t.CurrentY = top + height + 1.5 * th;
        t.Print(m_titleBottom);
    }

    // Time labels, each skipped with its tick and grid line when it would
    // overlap the one before; the first and the last are kept inside the
    // drawing rather than cut at its edge.
    const int32_t lines = nearestI((m_maxX - m_minX) / (m_posXStp / m_zoom));
    int32_t step = lines != 0 ? nearestI(static_cast<double>(m_sampleCount) / lines) : 0;
    if (step <= 0)
        step = 1;
    double lastEnd = -std::numeric_limits<double>::infinity();
    for (int i = 0; i <= m_sampleCount - 1 && i < PointSlots; i += step) {
        const float s = static_cast<float>(m_points[i].Seconds);
        if (s < m_minX || s > m_maxX)
            continue;
        const double x = xPos(s);
        const QString text = FormatOleDate(m_points[i].Date, m_formatX);
        const double w = t.TextWidth(text);
        const auto at = ZelGraphMath::PlaceTimeLabel(lastEnd, x, w, m_areaLeft, m_areaRight);
        if (!at)
            continue;
        t.Line(x, top + height, x, top + height + 40);
        t.CurrentX = *at;
        t.CurrentY = top + height + 80;
        t.Print(text);
        if (s != m_minX && s != m_maxX) {
            t.DrawStyle = GraphTarget::StyleDashDotDot;
            t.Line(x, top, x, top + height, grid);
            t.DrawStyle = GraphTarget::StyleSolid;
        }
    }

    const double px = 4 * screenPixelX();
    for (int k = 1; k <= 9; ++k) {
        const double y = top + height / 10 * k;
        t.Line(left - px, y, left, y);
        t.Line(left + width, y, left + width + px, y);
        t.DrawStyle = GraphTarget::StyleDashDotDot;
        t.Line(left, y, left + width, y, grid);
        t.DrawStyle = GraphTarget::StyleSolid;
    }

    // Value axes in columns as wide as their widest label (530 at least): the
    // first half of the channels on the left from SetDrawLeft, the rest right
    // of the plot; the labels end clear of the frame and its ticks.
    const int count = SampleDataCount();
    const int half = nearestI(count / 2.0);
    double colLeft = m_drawLeft, colRight = left + width + m_axisClear;
    const double lineH = t.TextHeight(QStringLiteral("00000"));
    for (int n = 0; n < count; ++n) {
        const GraphChannel& c = m_ch[n];
        if (!c.SampleVisible)
            continue;
        const int32_t labels = c.PosYStp == 0 ? 0 : nearestI((c.MaxY - c.MinY) / c.PosYStp);
        const double column = n < static_cast<int>(m_axisWidth.size()) ? m_axisWidth[static_cast<size_t>(n)] : 530.0;
        double& col = n <= half ? colLeft : colRight;
        const double end = col + column;
        t.ForeColor = vbColor(Ink(t, c.ValueColor));
        const QFont saved = t.Font;
        if (c.ValueName.size() >= 4 && saved.pointSizeF() > 0) {
            QFont f = t.Font;
            f.setPointSizeF(f.pointSizeF() * 2 / 3);
            t.Font = f;
        }
        t.CurrentX = end - t.TextWidth(c.ValueName);
        t.CurrentY = m_drawTop + 2 * screenPixelY();
        t.Print(c.ValueName);
        t.Font = saved;
        for (int k = 0; k <= labels; ++k) {
            const float v = k * c.PosYStp + c.MinY;
            const QString text = FormatDecimalNumber(v, c.FormatY);
            t.CurrentX = end - t.TextWidth(text);
            t.CurrentY = yPos(v, n) - lineH / 2;
            t.Print(text);
        }
        col += column;
    }
}

void uclZelGraph::DrawSamples(GraphTarget& t)
{
    t.DrawWidth = PenWidth(t, m_drawLineWidth);
    t.DrawStyle = GraphTarget::StyleSolid;
    const int count = SampleDataCount();
    QVector<QLineF> segs;
    for (int n = 0; n < count; ++n) {
        const GraphChannel& c = m_ch[n];
        if (!c.SampleVisible)
            continue;
        segs.clear();
        const int last = std::min<int>(c.LastPoint, PointSlots - 1);
        for (int j = 0; j < last; ++j) {
            const float sj = static_cast<float>(m_points[j].Seconds);
            if (!(m_minX <= sj && sj < m_maxX))
                continue;
            const float v0 = c.Values[j], v1 = c.Values[j + 1];
            const double x0 = xPos(sj), x1 = xPos(static_cast<float>(m_points[j + 1].Seconds));
            if (IsNoValue(v1)) {
                const double y = yPos(v0, n);
                segs.append(QLineF(x0, y, x0, y));
            } else if (IsNoValue(v0)) {
                const double y = yPos(v1, n);
                segs.append(QLineF(x0, y, x1, y));
            } else {
                segs.append(QLineF(x0, yPos(v0, n), x1, yPos(v1, n)));
            }
        }
        t.Lines(segs, vbColor(Ink(t, c.ValueColor)));
    }
    t.FillStyle = 1;
}

void uclZelGraph::DrawEvents(GraphTarget& t)
{
    m_markRects.clear();
    const QFont saved = t.Font;
    QFont f = t.Font;
    f.setBold(false);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(1.0, f.pointSizeF() - 3.5));
    t.Font = f;
    const double gap = t.TextWidth(QStringLiteral(" "));
    // Texts stay inside the frame, clear of its line.
    const double inset = std::max(gap / 2, 2 * t.DevicePixelTwips());
    const double leftmost = m_left + inset, rightmost = m_left + m_width - inset;
    const auto inside = [&](double left, double w) { return std::max(leftmost, std::min(left, rightmost - w)); };
    const int count = SampleDataCount();
    const int n = nearestI(count / 2.0);
    for (int i = 0; i < count; ++i) {
        GraphEvents& ev = m_ev[i];
        if (!ev.EventVisible)
            continue;
        const QColor colour = vbColor(Ink(t, m_ch[i].ValueColor));
        const int events = std::min<int>(m_evCount[i], EventSlots);
        const double r = i / 2.0;
        std::vector<int> order;
        for (int j = 0; j < events; ++j) {
            const float s = static_cast<float>(ev.Events[j].Seconds);
            if (!(s < m_minX || s > m_maxX || ev.Flags[j].isEmpty()))
                order.push_back(j);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&ev](int a, int b) { return ev.Events[a].Seconds < ev.Events[b].Seconds; });
        // A flag text that would overlap the one before on its side of the
        // marks goes to the other side; when both are taken it is left out
        // (its mark stays, and the mark lookup still finds it).
        double ends[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (int j : order) {
            const double x = xPos(static_cast<float>(ev.Events[j].Seconds));
            const QString& text = ev.Flags[j];
            const double w = t.TextWidth(text), h = t.TextHeight(text);
            double y, ty[2];
            if (i < n) {
                y = m_top + (r + 1) * 300;
                ty[0] = y - 240;
                ty[1] = y + 30;
            } else {
                y = m_top + m_height - (r + 2) * 300;
                ty[0] = y + 120;
                ty[1] = y - 110 - 30 - h;
            }
            DrawMark(t, x, y, false, 50, colour);
            ev.MarkRow = static_cast<float>(y);
            m_markRects.push_back(QRectF(x - 0.83 * 50, y - 2.2 * 50, 1.66 * 50, 2.2 * 50));
            const double textLeft = inside(x - w / 2, w);
            for (int level = 0; level < 2; ++level) {
                if (!(ends[level] + gap <= textLeft))
                    continue;
                ends[level] = textLeft + w;
                t.CurrentX = textLeft;
                t.CurrentY = ty[level];
                t.Print(text);
                m_markRects.push_back(QRectF(textLeft, ty[level], w, h));
                break;
            }
        }
    }
    if (m_globalVisible) {
        // The alarm moment's label in the graph's own font, beside its mark on
        // a ground of its own, so the trend never runs through it.
        QFont labelFont = saved;
        labelFont.setBold(false);
        t.Font = labelFont;
        const QColor ground = t.IsPrinter() ? QColor(Qt::white) : t.BackColor;
        for (int i = 0; i < m_sampleCount && i <= MaxEvents(); ++i) {
            const float s = static_cast<float>(m_points[i].Seconds);
            if (s < m_minX || s > m_maxX || m_globalFlags[i].isEmpty())
                continue;
            const double x = xPos(s);
            const double y = m_top + m_height - 300;
            const QString& text = m_globalFlags[i];
            const double w = t.TextWidth(text), h = t.TextHeight(text);
            const double markHalf = 0.83 * 50;
            // right of the mark, or left of it at the right edge
            double left = x + markHalf + gap / 2;
            if (left + w > rightmost)
                left = x - markHalf - gap / 2 - w;
            left = inside(left, w);
            const double top = std::max<double>(m_top + inset, std::min(y + 55 - h / 2, m_top + m_height - inset - h));
            t.FillBox(left - gap / 4, top, left + w + gap / 4, top + h, ground);
            DrawMark(t, x, y, true, 50, QColor(1, 0, 0));
            m_globalRow = static_cast<float>(y);
            t.ForeColor = QColor(1, 0, 0);
            t.CurrentX = left;
            t.CurrentY = top;
            t.Print(text);
            m_markRects.push_back(QRectF(x - markHalf, y, 2 * markHalf, 2.2 * 50));
            m_markRects.push_back(QRectF(left, top, w, h));
        }
    }
    t.Font = saved;
}

void uclZelGraph::DrawMark(GraphTarget& t, double x, double y, bool up, double s, const QColor& colour)
{
    t.FillColor = colour;
    t.ForeColor = colour;
    t.FillStyle = 0;
    t.DrawWidth = PenWidth(t, m_drawLineWidth);
    // Corners in the lines' own coordinates, so a mark lands where the line
    // of the same moment lands; the apex one device pixel off the row.
    const double dp = t.DevicePixelTwips();
    const double base = up ? y + 2.2 * s : y - 2.2 * s;
    t.Polygon({QPointF(x, up ? y + dp : y - dp), QPointF(x - 0.83 * s, base), QPointF(x + 0.83 * s, base)});
    t.FillStyle = 1;
}

void uclZelGraph::SearchEvent(float x, int32_t y, double& date, QString& name) const
{
    date = 0;
    name.clear();
    if (!(m_minX <= x && x <= m_maxX))
        return;
    try {
        int32_t bestD = 99999999, bestH = 99999999;
        double foundDate = 0;
        QString foundName;
        const int count = SampleDataCount();
        for (int i = 0; i < count; ++i) {
            const GraphEvents& ev = m_ev[i];
            const int events = std::min<int>(m_evCount[i], EventSlots);
            const float dy = std::fabs(ev.MarkRow - static_cast<float>(y));
            for (int j = 0; j < events; ++j) {
                if (ev.Flags[j].isEmpty())
                    continue;
                const float d = std::fabs(static_cast<float>(ev.Events[j].Seconds) - x);
                if (d < bestD) {
                    bestD = nearestI(d);
                    foundDate = ev.Events[j].Date;
                    foundName = ev.Flags[j];
                    bestH = nearestI(dy);
                } else if (d == bestD && dy < bestH) {
                    foundDate = ev.Events[j].Date;
                    foundName = ev.Flags[j];
                    bestH = nearestI(dy);
                }
            }
        }
        if ((m_maxX - m_minX) / 40 > bestD && bestH < 180) {
            date = foundDate;
            name = foundName;
        }
    } catch (const GraphFault&) {
    }
}

int32_t uclZelGraph::GetSampleIndex(float x) const
{
    if (x <= m_points[0].Seconds)
        return 0;
    const int sc = std::min<int>(m_sampleCount, PointSlots);
    for (int i = 0; i < sc; ++i)
        if (m_points[i].Seconds > x)
            return i;
    return m_sampleCount - 1;
}

void uclZelGraph::DrawCursor()
{
    try {
        PlaceCursor();
    } catch (const GraphFault&) {
    }
    m_pic->update();
}

void uclZelGraph::PlaceCursor()
{
    auto secondsAt = [this](float c) {
        const int32_t i = nearestI(c);
        if (i < 0 || i >= PointSlots)
            throw GraphFault{};
        return static_cast<float>(m_points[i].Seconds);
    };
    float c = m_cursorPoint;
    if (m_minX > secondsAt(c)) {
        c = static_cast<float>(GetSampleIndex(m_minX));
        if (m_minX > secondsAt(c))
            c += 1;
        if (m_minX < secondsAt(c))
            c -= 1;
    } else if (m_maxX < secondsAt(c)) {
        c = static_cast<float>(GetSampleIndex(m_maxX));
        if (m_maxX > secondsAt(c))
            c += 1;
        if (m_maxX < secondsAt(c))
            c -= 1;
    }
    m_cursorPoint = c;
    const int32_t ci = nearestI(c);
    const float s = secondsAt(c);
    const float x1 = xPos(s);
    m_linCursor.X1 = m_linCursor.X2 = x1;
    m_linCursor.Y1 = m_top + static_cast<float>(screenPixelY());
    m_linCursor.Y2 = m_top + m_height - static_cast<float>(screenPixelY());

    m_formatX = kFormatX;
    QString caption = u'[' + FormatOleDate(m_points[ci].Date, m_formatX) + QStringLiteral("]\r\n");
    const int count = SampleDataCount();
    for (int n = 0; n < count; ++n) {
        GraphChannel& ch = m_ch[n];
        if (!ch.SampleVisible)
            continue;
        if (ch.FormatY.isEmpty())
            ch.FormatY = QStringLiteral("##0.0");
        const float v = ch.Values[ci];
        caption += ch.ValueName + QStringLiteral(" : ")
                   + (IsNoValue(v) ? QStringLiteral("-----") : FormatDecimalNumber(v, ch.FormatY))
                   + QStringLiteral("\r\n");
    }
    float d = -1e8f;
    for (int n = 0; n < count; ++n)
        d = std::max(d, yPos(m_ch[n].Values[ci], n));
    d = std::clamp(d, m_top, m_top + m_height);

    // The label shows the lines without the CR of the caption's line ends.
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    m_lblMsg->setText(shown);
    m_lblMsg->setProperty("Caption", caption);
    m_lblMsg->adjustSize();
    const double hTw = PixelsToTwipsY(m_lblMsg->height());
    const double wTw = PixelsToTwipsX(m_lblMsg->width());
    const double left = s <= m_minX + (m_maxX - m_minX) / 2 ? x1 + 2 * screenPixelX() : x1 - wTw - 2 * screenPixelX();
    const double top = ReadoutClearOfMarks(QRectF(left, d - hTw, wTw, hTw)) + m_readoutOffset * screenPixelY();
    m_lblMsg->move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

double uclZelGraph::ReadoutClearOfMarks(const QRectF& box) const
{
    // The readout moves off the event marks and their flags: above them when
    // it fits there, else below them, else it stays.
    const double px = screenPixelY();
    auto hit = [this](const QRectF& r) -> const QRectF* {
        for (const QRectF& m : m_markRects)
            if (r.intersects(m))
                return &m;
        return nullptr;
    };
    if (!hit(box))
        return box.top();
    QRectF up = box;
    for (const QRectF* m = hit(up); m && up.top() >= 0; m = hit(up))
        up.moveBottom(m->top() - px);
    if (up.top() >= 0)
        return up.top();
    QRectF down = box;
    const double floor = m_top + m_height;
    for (const QRectF* m = hit(down); m && down.bottom() <= floor; m = hit(down))
        down.moveTop(m->bottom() + px);
    if (down.bottom() <= floor)
        return down.top();
    return box.top();
}

// ---- Input and zoom ----

void uclZelGraph::picMouse(QMouseEvent* e, int kind)
{
    int16_t button = vbButton(kind == 2 ? e->button() : (kind == 0 ? e->button() : e->buttons()));
    int16_t shift = vbShift(e->modifiers());
    float x = static_cast<float>(e->position().x() * screenPixelX());
    float y = static_cast<float>(e->position().y() * screenPixelY());
    if (kind == 0) {
        emit MouseDown(button, shift, x, y);
        try {
            m_cursorPoint = static_cast<float>(GetSampleIndex(xData(x)));
        } catch (const GraphFault&) {
        }
        DrawCursor();
    } else if (kind == 1) {
        emit MouseMove(button, shift, x, y);
    } else {
        emit MouseUp(button, shift, x, y);
    }
}

void uclZelGraph::picKeyDown(QKeyEvent* e)
{
    int16_t code = vbKeyCode(e);
    int16_t shift = vbShift(e->modifiers());
    emit KeyDown(code, shift);
    const bool sh = (shift & 1) != 0;
    const float c = m_cursorPoint;
    const int sc = m_sampleCount;
    const double h = m_pic->height(); // picGraph's height in screen pixels
    if (code == 37 && (sh ? c >= 10 : c > 0))
        m_cursorPoint = c - (sh ? 10 : 1);
    else if (code == 39 && (sh ? c < sc - 11 : c < sc - 1))
        m_cursorPoint = c + (sh ? 10 : 1);
    else if (code == 38 && m_readoutOffset > -h)
        m_readoutOffset -= sh ? 10 : 1;
    else if (code == 40 && m_readoutOffset < h)
        m_readoutOffset += sh ? 10 : 1;
    else
        return;
    DrawCursor();
}

void uclZelGraph::picKeyUp(QKeyEvent* e)
{
    int16_t code = vbKeyCode(e);
    int16_t shift = vbShift(e->modifiers());
    emit KeyUp(code, shift);
}

void uclZelGraph::picFocus(bool in)
{
    m_linCursor.BorderStyle = in ? 1 : 3;
    m_pic->update();
}

bool uclZelGraph::setZoom(int16_t z)
{
    // A factor below 1 would divide by zero or turn the window inside out.
    if (z < 1)
        return false;
    if (m_sampleCount <= 1)
        return true;
    const double sc = m_sampleCount;
    int32_t max = 0, large = 0, last = 0;
    try {
        max = nearestI(sc - sc / z - 1);
        large = nearestI(sc / z - 1);
        last = nearestI(sc / z - 1);
    } catch (const GraphFault&) {
        return false;
    }
    m_zoom = z;
    const int old = m_hsl->value();
    m_hsl->setVisible(z > 1);
    {
        const QSignalBlocker block(m_hsl);
        m_hsl->setMinimum(0);
        m_hsl->setMaximum(max);
        m_hsl->setPageStep(large);
        m_hsl->setSingleStep(1);
        m_hsl->setValue(0);
    }
    if (old != 0)
        hslWidth_Change(0);
    m_minX = 0;
    m_maxX = static_cast<float>(PointSeconds(last));
    return true;
}

void uclZelGraph::hslWidth_Change(int value)
{
    try {
        const int32_t last = nearestI(static_cast<double>(m_sampleCount) / m_zoom + value);
        if (value < 0 || value >= PointSlots || last < 0 || last >= PointSlots)
            return;
        m_minX = static_cast<float>(m_points[value].Seconds);
        m_maxX = static_cast<float>(m_points[last].Seconds);
    } catch (const GraphFault&) {
        return;
    }
    Refresh();
}

// ---- Demonstration data ----

void uclZelGraph::LoadTestSamples()
{
    AddSample(QStringLiteral("Sample1"), 0x800000, QStringLiteral("#0.0"), 10);
    AddSample(QStringLiteral("Sample2"), 0x008000, QStringLiteral("#0.0"), 10);
    AddSample(QStringLiteral("Sample3"), 0x000080, QStringLiteral("#0.0"), 10);
    for (int i = 0; i <= 256; ++i) {
        const float a = static_cast<float>(5 * std::cos(i / 64.0 * 6.2831853));
        const float b = static_cast<float>(2 * std::sin(i / 12.8 * 6.2831853));
        setValueY(0, i, a);
        setValueY(1, i, b);
        setValueY(2, i, b * a);
    }
    m_sampleCount = 256;
}

void uclZelGraph::paintEvent(QPaintEvent*)
{
    // The surface's border (BorderStyle 1): sunken with Appearance 1 (3D).
    if (m_borderStyle != 1)
        return;
    QPainter p(this);
    p.setPen(m_appearance == 1 ? palette().color(QPalette::Dark) : QColor(Qt::black));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
