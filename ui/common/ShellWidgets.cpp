/*
 * Places widgets by twips and paints the shell's own frame, lamp, button and scroll-bar thumb.
 * Twips become pixels just before they reach Qt and are converted back when read. Frame and button
 * work out their caption font at each paint, so a new size, text or font needs no stored state
 * refreshed. ApplyColumnWidths and FitCaptionToRoom measure what is already there, so the grid
 * needs its texts and size, and the siblings their places, before these are called.
 */
#include "ShellWidgets.h"

#include "Twips.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <vector>

namespace {

// The application's style with the scroll-bar thumb drawn over it in the
// palette's mid-dark tones (darker while hovered or dragged).
class ThumbStyle : public QProxyStyle {
public:
    // Draws in two passes: the base style paints the bar without its thumb, then the thumb is
    // painted on top. Other controls, and bars whose option asks for no thumb, go to the base
    // style unchanged.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider rest = *bar;
        rest.subControls &= ~SC_ScrollBarSlider;
        // the track runs under the thumb
        rest.subControls |= SC_ScrollBarGroove | SC_ScrollBarAddPage | SC_ScrollBarSubPage;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget);
        // A disabled bar, or one with nothing to scroll, keeps an empty track.
        if (thumb.isEmpty() || !(bar->state & State_Enabled) || bar->minimum == bar->maximum)
            return;
        // QColor::darker takes a percentage: a button tone of brightness 240 gives about 192 at
        // rest, 178 hovered and 160 while dragged.
        int shade = 125;
        if (bar->activeSubControls & SC_ScrollBarSlider)
            shade = bar->state & State_Sunken ? 150 : 135;
        const QPalette& pal = bar->palette;
        const QColor fill = pal.color(QPalette::Button).darker(shade);
        painter->save();
        painter->setPen(pal.color(QPalette::Button).darker(170));
        painter->setBrush(fill);
        painter->drawRect(thumb.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

QStyle* thumbStyle()
{
    // one for the application, made with it and gone with it
    static QPointer<ThumbStyle> style;
    if (!style) {
        style = new ThumbStyle;
        // QWidget::setStyle takes no ownership, so the application is made the owner; the QPointer
        // turns null when it goes, and a later call makes a new style.
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void ShowScrollThumbs(QAbstractScrollArea* box)
{
    box->verticalScrollBar()->setStyle(thumbStyle());
    box->horizontalScrollBar()->setStyle(thumbStyle());
}

void MoveTw(QWidget* w, const TwipRect& r) { w->setGeometry(TwipsRect(r.Left, r.Top, r.Width, r.Height)); }

// The height grows to the size hint but never shrinks: a 17-pixel box around a control that needs
// 22 becomes 22 high, and reaches lower than the form design says.
void MoveTwFit(QWidget* w, const TwipRect& r)
{
    QRect g = TwipsRect(r.Left, r.Top, r.Width, r.Height);
    g.setHeight(std::max(g.height(), w->sizeHint().height()));
    w->setGeometry(g);
}

void MoveTwPos(QWidget* w, double left, double top) { w->move(TwipsToPixelsX(left), TwipsToPixelsY(top)); }

void SizeTw(QWidget* w, double width, double height) { w->resize(TwipsToPixelsX(width), TwipsToPixelsY(height)); }

// These convert back from whole pixels, so a value read here can differ slightly from the twips
// that were set.
double LeftTw(const QWidget* w) { return PixelsToTwipsX(w->x()); }
double TopTw(const QWidget* w) { return PixelsToTwipsY(w->y()); }
double WidthTw(const QWidget* w) { return PixelsToTwipsX(w->width()); }
double HeightTw(const QWidget* w) { return PixelsToTwipsY(w->height()); }
TwipRect RectTw(const QWidget* w) { return {LeftTw(w), TopTw(w), WidthTw(w), HeightTw(w)}; }

// ---- ShellFrame ----

ShellFrame::ShellFrame(QWidget* parent, bool borderless)
    : QGroupBox(parent)
    , m_borderless(borderless)
{
}

void ShellFrame::paintEvent(QPaintEvent*)
{
    // Without a border the title is not drawn either.
    if (m_borderless)
        return;
    // an etched border through the middle of the caption, the caption on it;
    // the inside starts at the top, so children keep their twip places
    QPainter p(this);
    const QFontMetrics fm(font());
    // The line's height comes from the frame's own font, not the shrunken caption face, so it
    // stays put when the caption gets smaller. With heights 16 and 12 the line is at 8 and the
    // caption starts at 2, centred on it.
    const int y = fm.height() / 2;
    const QRect box = rect().adjusted(0, y, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (title().isEmpty())
        return;
    // the caption on the frame's line, whole in a smaller face where it is long
    const QFont face = CaptionFont();
    p.setFont(face);
    const QFontMetrics cm(face);
    const QString text = cm.elidedText(title(), Qt::ElideRight, CaptionRoom());
    const QRect cap(6, std::max(0, (fm.height() - cm.height()) / 2), cm.horizontalAdvance(text) + 4, cm.height());
    // Filling with the window colour interrupts the border behind the caption.
    p.fillRect(cap, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(cap, Qt::AlignCenter, text);
}

// Tries half-point steps down to three quarters of the font's size and takes the first that fits.
// From 9 points that is 9, 8.5, 8, 7.5 and 7; if none fits, 7 is returned and paintEvent shortens
// the text with an ellipsis.
QFont ShellFrame::CaptionFont() const
{
    QFont face = font();
    const qreal size = face.pointSizeF();
    // A font set in pixels reports a point size of -1 and is used as it is.
    if (size <= 0)
        return face;
    for (qreal s = size; s >= size * 0.75; s -= 0.5) {
        face.setPointSizeF(s);
        if (QFontMetrics(face).horizontalAdvance(title()) <= CaptionRoom())
            return face;
    }
    return face;
}

// ---- ShellLamp ----

ShellLamp::ShellLamp(QWidget* parent)
    : QWidget(parent)
{
}

void ShellLamp::setFillColor(const QColor& c)
{
    m_fill = c;
    update();
}

void ShellLamp::setBorderColor(const QColor& c)
{
    m_border = c;
    update();
}

void ShellLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 2));
    p.setBrush(m_fill);
    // The 2-pixel pen straddles the outline, so the ellipse is drawn 1 pixel inside to keep its
    // edge from being cut.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// ---- WrapButton ----

WrapButton::WrapButton(QWidget* parent)
    : QPushButton(parent)
{
}

void WrapButton::setBackColor(const QColor& c)
{
    m_back = c;
    update();
}

QSize WrapButton::sizeHint() const { return QPushButton::sizeHint(); }

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // The style draws the button without its text, since the caption is drawn below with wrapping
    // and its own font. The back colour goes between the two, 4 pixels in, so that the button's
    // edge stays visible.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    if (m_back.isValid())
        p.fillRect(rect().adjusted(4, 4, -4, -4), m_back);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.setFont(CaptionFont());
    p.drawText(CaptionBox(), Qt::AlignCenter | Qt::TextWordWrap, caption);
}

QRect WrapButton::CaptionTextRect() const
{
    // Font, box and flags must match those in paintEvent, or the rectangle no longer describes
    // what is drawn.
    return QFontMetrics(CaptionFont()).boundingRect(CaptionBox(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

QFont WrapButton::CaptionFont() const
{
    // A long caption (a Japanese one in a narrow button) wraps to more lines
    // than the button holds: a smaller step of the font shows it whole.
    QFont f = font();
    const QRect box = CaptionBox();
    const double smallest = 6;
    double size = f.pointSizeF();
    if (size <= 0 || text().isEmpty())
        return f;
    for (;;) {
        const QRect need = QFontMetrics(f).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, text());
        // The width is checked too, because a single word wider than the box cannot wrap. At 6
        // points the search ends whether the caption fits or not, and a font already smaller is
        // left alone.
        if ((need.height() <= box.height() && need.width() <= box.width()) || size <= smallest)
            return f;
        size = std::max(smallest, size - 0.5);
        f.setPointSizeF(size);
    }
}

// First sets the widths the rule gives. With fit, each visible column is then widened to its
// content, and if the sum no longer fits the grid, columns wider than their content are narrowed.
void ApplyColumnWidths(FlexGrid* g, const ColumnWidths& widths, bool fit)
{
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c])
            g->setColWidth(static_cast<int>(c), *widths[c]);
    if (!fit)
        return;
    // Hidden columns keep a need of 0 and count in neither total nor spare.
    std::vector<double> need(static_cast<size_t>(std::max(0, g->Cols())), 0.0);
    double total = 0, spare = 0;
    for (int c = 0; c < g->Cols(); ++c) {
        if (g->isColumnHidden(c))
            continue;
        need[static_cast<size_t>(c)] = g->ContentWidth(c);
        if (g->ColWidth(c) < need[static_cast<size_t>(c)])
            g->setColWidth(c, need[static_cast<size_t>(c)]);
        total += g->ColWidth(c);
        spare += g->ColWidth(c) - need[static_cast<size_t>(c)];
    }
    // Wider than the grid: the columns with room to spare give back what the
    // others took, so every heading shows whole without scrolling where the
    // grid can hold them all.
    const QScrollBar* side = g->verticalScrollBar();
    // isVisibleTo asks whether the scroll bar would show along with the grid, so this also works
    // before the window is on screen.
    const int inside = g->width() - 2 * g->frameWidth() - (side->isVisibleTo(g) ? side->sizeHint().width() : 0);
    const double excess = total - PixelsToTwipsX(inside);
    if (excess <= 0 || spare <= 0)
        return;
    // Each column gives up the same fraction of its spare room. Widths 3000, 2000 and 1500 with
    // needs 2000, 2000 and 1000 in 5750 twips have an excess of 750 and a spare of 1500, so part
    // is 0.5 and they become 2500, 2000 and 1250. The cap of 1 keeps every column at least as wide
    // as its content.
    const double part = std::min(1.0, excess / spare);
    for (int c = 0; c < g->Cols(); ++c) {
        const double width = g->ColWidth(c), least = need[static_cast<size_t>(c)];
        if (!g->isColumnHidden(c) && width > least)
            g->setColWidth(c, width - (width - least) * part);
    }
}

// Sizes a control to its caption within the space its siblings leave: the nearest one to the right
// on the text's line limits the width, the nearest one below limits a wrapped label's height. The
// parent's edges apply where there is no such sibling.
void FitCaptionToRoom(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent)
        return;
    const int gap = TwipsToPixelsX(60);
    const int line = w->fontMetrics().height();
    // The text's line, centred in the control's height.
    const int textTop = w->y() + std::max(0, w->height() - line) / 2;
    int right = parent->width();
    int below = parent->height();
    for (QObject* o : parent->children()) {
        auto* s = qobject_cast<QWidget*>(o);
        // Siblings without an object name are not counted as obstacles.
        if (!s || s == w || s->isHidden() || s->objectName().isEmpty())
            continue;
        const QRect g = s->geometry();
        // The test uses the text's line, not the full height, so a neighbour beside only the empty
        // part of a tall control does not limit it.
        if (g.left() > w->x() && g.top() < textTop + line && g.bottom() >= textTop)
            right = std::min(right, g.left() - gap);
        if (g.top() > w->y() && g.left() < w->x() + w->width() && g.right() >= w->x())
            below = std::min(below, g.top());
    }
    const int room = std::max(0, right - w->x());
    auto* label = qobject_cast<QLabel*>(w);
    if (label && label->wordWrap()) {
        // A wrapping label never gets wider; it grows downwards for the lines it needs, as far as
        // the sibling below.
        const int width = std::min(w->width(), room);
        w->resize(width, std::min(std::max(w->height(), label->heightForWidth(width)), std::max(0, below - w->y())));
        return;
    }
    // With x at 10, a neighbour at 200 and a gap of 4, the room is 186, so a caption wanting 210
    // gets 186. A control already wider than its room is narrowed as well.
    w->resize(std::min(std::max(w->width(), w->sizeHint().width()), std::max(room, 0)), w->height());
}

// The name comes without folder or extension; an unknown one gives a null pixmap.
QPixmap MarkPicture(const QString& name) { return QPixmap(QStringLiteral(":/icons/") + name + QStringLiteral(".xpm")); }
