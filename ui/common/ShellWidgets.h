#pragma once
// Small controls of the main window: frames with and without border, the
// round status lamps and command buttons whose caption wraps; the table grid
// every panel uses comes with it.
#include "FlexGrid.h"
#include "PanelLayout.h"

#include <QColor>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

class QAbstractScrollArea;
class QWidget;

// Places and sizes a control from twips (positions inside its container).
void MoveTw(QWidget* w, const TwipRect& r);
// The same, but never lower than the control needs for its text (a check
// box of a fifth of a small frame's height would cut its caption).
void MoveTwFit(QWidget* w, const TwipRect& r);
// Left and Top only; the size stays.
void MoveTwPos(QWidget* w, double left, double top);
// Size only, for the form design.
void SizeTw(QWidget* w, double width, double height);
double LeftTw(const QWidget* w);
double TopTw(const QWidget* w);
double WidthTw(const QWidget* w);
double HeightTw(const QWidget* w);
TwipRect RectTw(const QWidget* w);

// The layout's widths, each widened where a text of the column would be cut
// (a small window, a long Japanese heading); the grid scrolls sideways then.
// A table of samples (fit false) keeps its widths: its columns are uniform.
void ApplyColumnWidths(FlexGrid* g, const ColumnWidths& widths, bool fit = true);
// A caption narrower than its text grows up to the next control on its
// right (and a wrapped label down to the next one below), never over it.
void FitCaptionToRoom(QWidget* w);
// The scroll bars of a text box, grid or list draw their thumb darker than
// their track: the default thumb is lighter than its track and next to white
// text reads as track, so a box scrolled to one end seemed to have its thumb
// at the other.
void ShowScrollThumbs(QAbstractScrollArea* box);
// A log-kind picture of the resources by its name ("IntervalG", "Alarm0", ...).
QPixmap MarkPicture(const QString& name);

// A frame: a captioned box, or without border and caption (the caption is
// kept but not drawn).
class ShellFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit ShellFrame(QWidget* parent = nullptr, bool borderless = false);
    bool Borderless() const { return m_borderless; }
    // The font the caption is drawn in: the frame's own, set smaller (to
    // three quarters at least) where a long caption would not fit whole.
    QFont CaptionFont() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int CaptionRoom() const { return std::max(0, width() - 16); }
    bool m_borderless;
};

// A round lamp: fill colour and border colour, border two pixels wide.
class ShellLamp : public QWidget {
    Q_OBJECT
public:
    explicit ShellLamp(QWidget* parent = nullptr);
    QColor FillColor() const { return m_fill; }
    QColor BorderColor() const { return m_border; }
    void setFillColor(const QColor& c);
    void setBorderColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_fill = Qt::white;
    QColor m_border = Qt::black;
};

// A command button whose caption wraps onto several lines when it is wider
// than the button; with a back colour set, the face shows that colour.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrapButton(QWidget* parent = nullptr);
    QColor BackColor() const { return m_back; }
    void setBackColor(const QColor& c);
    QSize sizeHint() const override;
    // The box the caption is drawn in, and the font it is drawn with: the
    // button's font, stepped down until the wrapped caption fits whole.
    QRect CaptionBox() const { return rect().adjusted(3, 1, -3, -1); }
    QFont CaptionFont() const;
    // The room the wrapped caption takes in CaptionFont.
    QRect CaptionTextRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_back;
};
