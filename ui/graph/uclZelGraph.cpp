/*
 * Builds the control's inner widgets and handles its surface: colours, cursor line, border, mouse
 * pointer and demonstration data. The picture widget paints the persistent image and lays the
 * cursor line over it at paint time, so a change to the line needs an update() but no new drawing
 * of the graph. Its mouse, key and focus input goes to the control's pic handlers first, and
 * click, double-click and key-press signals follow. Setters of persisted properties note their
 * names in m_changed until TakeChangedProperties collects them.
 */
#include "uclZelGraph.h"

#include "ZelGraphInternal.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace ZelGraphInternal;

// picGraph: shows the persistent image with the cursor line over it and
// passes its input to the control.
class ZelPicture : public QWidget {
public:
    explicit ZelPicture(uclZelGraph* owner) : QWidget(owner), m_g(owner)
    {
        setObjectName(QStringLiteral("picGraph"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true); // MouseMove also without a button (the mark lookup)
        // Qt no longer erases the widget before a paint, so paintEvent has to cover every pixel
        // itself; its fillRect does this where the image is smaller than the widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), vbColor(m_g->m_backColor));
        p.drawImage(0, 0, m_g->m_image);
        const auto& l = m_g->m_linCursor;
        // a graph without points, or one that says why it cannot be drawn, has no cursor on it
        if (l.Visible && m_g->m_sampleCount > 0 && m_g->m_cannotDraw.isEmpty()) {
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
        // A press that is dragged out and released outside the picture gives no Click.
        if (rect().contains(e->position().toPoint()))
            emit m_g->Click();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Qt sends this event in place of the second press, so it is passed on as a press. The
        // host sees Click, DblClick, Click for one double click.
        m_g->picMouse(e, 0);
        emit m_g->DblClick();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        m_g->picKeyDown(e);
        // Keys without text, such as the arrows, give no KeyPress. A code unit from 0x8000 up
        // would turn negative in int16_t.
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

uclZelGraph::uclZelGraph(QWidget* parent) : QWidget(parent)
{
    m_pic = new ZelPicture(this);
    // the cursor's readout: empty until a cursor is drawn
    m_lblMsg = new QLabel(m_pic);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    // Mouse moves over the readout must still reach the picture beneath it.
    m_lblMsg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblMsg->setAutoFillBackground(false);
    m_lblMsg->adjustSize();
    m_hsl = new QScrollBar(Qt::Horizontal, this);
    m_hsl->setObjectName(QStringLiteral("hslWidth"));
    m_hsl->hide();
    connect(m_hsl, &QScrollBar::valueChanged, this, &uclZelGraph::hslWidth_Change);
    // The target holds the address of m_image, which is declared before m_own and so is destroyed
    // after it.
    m_own = std::make_unique<ImageTarget>(&m_image);
    Clear();
    m_pic->setGeometry(rect());
    ensureImage();
}

uclZelGraph::~uclZelGraph() = default;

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
    // The null event asks for a new layout without a size change, so resizeEvent must not read its
    // argument.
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
    // The swap leaves m_changed empty, so a write is reported once. Appearance written twice and
    // BorderStyle once give two names.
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
    // One negative coordinate is enough to open the menu at the mouse.
    const QPoint at = x >= 0 && y >= 0 ? mapToGlobal(QPoint(TwipsToPixelsX(x), TwipsToPixelsY(y))) : QCursor::pos();
    menu->exec(at);
}

void uclZelGraph::setMousePointer(int16_t p)
{
    m_mousePointer = p;
    // Indexed by the pointer number: 11 gives the wait cursor. Entry 0 is not reached, since 0,
    // negative numbers and unknown ones unset the cursor and the parent's applies.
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

// ---- Demonstration data ----

void uclZelGraph::LoadTestSamples()
{
    AddSample(QStringLiteral("Sample1"), 0x800000, QStringLiteral("#0.0"), 10);
    AddSample(QStringLiteral("Sample2"), 0x008000, QStringLiteral("#0.0"), 10);
    AddSample(QStringLiteral("Sample3"), 0x000080, QStringLiteral("#0.0"), 10);
    // Over 256 steps the cosine runs 256 / 64 = 4 periods and the sine 256 / 12.8 = 20. Their
    // product stays within 5 * 2 = 10, the full scale given above.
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
    // A one-pixel pen draws drawRect one pixel past the width and height, so without the -1 the
    // right and bottom edges would be cut off.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
