/*
 * Shows a small modeless window while an operation runs and passes the user's wish to stop on to
 * the link object. The code read from BusyState at construction picks the text and decides whether
 * Cancel is shown; OfferCancel can add the button later. A click on Cancel sets flags and changes
 * the text but does not close the window. The animation and the raising of the window both hang on
 * Qt timers, so they stand still while no events are processed.
 */
#include "frmUpload.h"

#include "BusyState.h"
#include "Globals.h"
#include "ResText.h"
#include "SettingsFontUi.h"
#include "Twips.h"
#include "uclZdif.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Twelve frames at 100 ms each make one flight of 1.2 seconds.
constexpr int kFrames = 12;

struct BusyTexts {
    int text;
    bool cancel;
};

// Gives the resource number of the text and whether Cancel is shown. A code not listed gets text
// 6004 without Cancel; 5 and 6 get the same text with it.
BusyTexts textsFor(int busy)
{
    switch (busy) {
    case 1:
        return { 6001, true };
    case 3:
        return { 6002, false };
    case 4:
        return { 6003, false };
    case 5:
    case 6:
        return { 6004, true };
    case 8:
        return { 6058, false };
    case 9:
        return { 22940, true };
    case 10:
        return { 23200, true };
    default:
        return { 6004, false };
    }
}

} // namespace

UploadAnimation::UploadAnimation(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
    m_timer.start();
}

void UploadAnimation::paintEvent(QPaintEvent*)
{
    // Two folders and a sheet of paper flying from the left one to the right one.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    const int w = width();
    const int fh = qMax(8, h / 2);
    const int fw = fh * 4 / 3;
    const int top = (h - fh) / 2 + fh / 6;
    const QColor folder(230, 190, 80);
    p.setPen(QColor(150, 110, 30));
    p.setBrush(folder);
    p.drawRect(4, top, fw, fh);
    p.drawRect(w - fw - 5, top, fw, fh);

    // Runs from 0 in frame 0 to exactly 1 in frame 11, so the sheet is drawn at both ends of its
    // way.
    const double t = double(m_frame) / (kFrames - 1);
    const int sw = fw / 2;
    const int sh = fh * 2 / 3;
    const int x0 = 4 + fw / 4;
    const int x1 = w - fw - 5 + fw / 4;
    const int x = x0 + int((x1 - x0) * t);
    // the top of the flight keeps the whole sheet in the picture
    const int room = std::max(0, top - sh / 3 - 1);
    // A parabola: 0 at both ends, 1 at t = 0.5. Frame 5 gives 0.99, so nearly the full height is
    // reached.
    const int lift = int(4.0 * t * (1 - t) * std::min(h / 3.0, double(room)));
    p.setPen(Qt::darkGray);
    p.setBrush(Qt::white);
    p.drawRect(x, top - sh / 3 - lift, sw, sh);
}

frmUpload::frmUpload(uclZdif* link, QWidget* parent)
    : QDialog(parent)
    , m_link(link)
{
    setModal(false);
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    amnUpload = new UploadAnimation(this);
    amnUpload->setObjectName("amnUpload");
    lblUpload = new QLabel(this);
    lblUpload->setObjectName("lblUpload");
    lblUpload->setAlignment(Qt::AlignCenter);
    lblUpload->setWordWrap(true);
    cmdUpload = new QPushButton(this);
    cmdUpload->setObjectName("cmdUpload");
    cmdUpload->setAutoDefault(false);
    connect(cmdUpload, &QPushButton::clicked, this, [this] { cmdUpload_Click(); });

    tmrInter.setInterval(500);
    connect(&tmrInter, &QTimer::timeout, this, [this] { tmrInter_Timer(); });

    // Load.
    ApplyDisplayFont();
    const BusyTexts t = textsFor(BusyState());
    const QString text = LoadResText(t.text);
    setWindowTitle(text);
    lblUpload->setText(text);
    cmdUpload->setVisible(t.cancel);
    if (t.cancel)
        cmdUpload->setText(LoadResText(6005));
    // Room for two lines of text.
    lblUpload->resize(lblUpload->width(), lblUpload->fontMetrics().height() * 2 + 4);
    // The font and the label's height must be settled before this, as the window height is
    // computed from the label.
    SizeToContents();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    m_canceled = false;
    ApplyDisplayFont();
    tmrInter.start();
}

frmUpload::~frmUpload()
{
    tmrInter.stop();
}

void frmUpload::ApplyDisplayFont()
{
    const QFont f = SettingsFontAsQFont(font());
    for (QWidget* w : { static_cast<QWidget*>(amnUpload), static_cast<QWidget*>(lblUpload),
             static_cast<QWidget*>(cmdUpload) })
        w->setFont(f);
}

void frmUpload::SizeToContents()
{
    const int w = 288 + TwipsToPixelsX(240);
    const double lh = lblUpload->height();
    // With a label 36 pixels high this gives 64 + 93 = 157 with the button and 64 + 72 = 136
    // without it.
    const int h = 64 + int(cmdUpload->isVisibleTo(this) ? 2.6 * lh : 2 * lh);
    setFixedSize(w, h);
    // Called directly, because a hidden window gets its resize event only when it is shown and an
    // unchanged size gives none.
    LayoutControls();
}

void frmUpload::LayoutControls()
{
    const int m60x = TwipsToPixelsX(60);
    const int m60y = TwipsToPixelsY(60);
    const int innerW = width() - 2 * m60x;
    amnUpload->setGeometry(m60x, m60y, innerW, 64);
    const int labelTop = amnUpload->y() + amnUpload->height() + m60y;
    lblUpload->setGeometry(m60x, labelTop, innerW, lblUpload->height());
    // isVisibleTo also answers before the dialog is shown, when isVisible would still be false.
    if (cmdUpload->isVisibleTo(this)) {
        const int top = labelTop + lblUpload->height() + m60y;
        const int h = height() - labelTop - lblUpload->height() - 2 * m60y;
        cmdUpload->setGeometry(m60x, top, innerW, qMax(h, cmdUpload->sizeHint().height()));
    }
}

void frmUpload::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    LayoutControls();
}

void frmUpload::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The constructor has already started the timer; this is for a window shown again after
    // hideEvent stopped it.
    if (!tmrInter.isActive())
        tmrInter.start();
}

void frmUpload::hideEvent(QHideEvent* e)
{
    tmrInter.stop();
    QDialog::hideEvent(e);
}

void frmUpload::OfferCancel()
{
    cmdUpload->setText(LoadResText(6005));
    cmdUpload->setEnabled(true);
    cmdUpload->setVisible(true);
    // The button changes the height, so the size is computed anew once it is visible. A cancel
    // already noted in m_canceled stays until setCanceled clears it.
    SizeToContents();
}

void frmUpload::cmdUpload_Click()
{
    if (!cmdUpload->isVisible() || !cmdUpload->isEnabled())
        return;
    lblUpload->setText(LoadResText(6006));
    if (m_link) {
        m_link->setCancel(true);
        m_link->AddLog(QStringLiteral("= User Cancel ="));
    }
    m_canceled = true;
    // A disabled button makes reject do nothing too, so a second Esc does not log the cancel
    // again.
    cmdUpload->setEnabled(false);
}

void frmUpload::reject()
{
    // Esc: the same as the Cancel button; the main window closes the dialog.
    if (cmdUpload->isVisible() && cmdUpload->isEnabled())
        cmdUpload->click();
}

// Spontaneous events come from the window system, such as Alt+F4, and are refused; one caused by
// close() in the program goes on to QDialog.
void frmUpload::closeEvent(QCloseEvent* e)
{
    // No control box: only the main window unloads it.
    if (e->spontaneous())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void frmUpload::tmrInter_Timer()
{
    raise();
    activateWindow();
}
