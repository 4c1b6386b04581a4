#include "frmOpen.h"

#include "Database.h"
#include "Dialogs.h"
#include "EventPump.h"
#include "Globals.h"
#include "LockFile.h"
#include "RegularFile.h"
#include "SafeSave.h"
#include "ResText.h"
#include "Twips.h"
#include "frmMain.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <unistd.h>

namespace {
QString g_instancePath;
std::unique_ptr<LockFile> g_instanceLock;

QString InstanceLockPath()
{
    if (!g_instancePath.isEmpty())
        return g_instancePath;
    // The runtime folder is the user's own; without one, the shared temporary
    // folder gets a name per user, so that each user runs a copy of his own.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QDir(QDir::tempPath()).filePath(QStringLiteral("zd4400-manager-%1.lock").arg(::geteuid()));
    return QDir(dir).filePath(QStringLiteral("zd4400-manager.lock"));
}

// True when this copy is the only one running (it keeps the mark from now on).
// The mark is a lock that the system drops with its holder, so only a running
// copy holds it: a mark nobody holds is stale, whatever it contains (empty,
// garbage, huge), and is taken over without being read. Anything but a
// regular file at its place (a folder, a pipe, a link) is set aside first.
// False with refusal empty when another copy holds it; otherwise refusal
// names the mark and the reason.
bool TakeInstanceLock(QString& refusal)
{
    if (g_instanceLock && g_instanceLock->held())
        return false; // this process runs a copy already
    const QString path = InstanceLockPath();
    const QString computer = LockFile::computerName();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    auto lock = std::make_unique<LockFile>();
    QString reason;
    LockFile::Result taken = lock->take(path, computer, pid, &reason);
    if (taken == LockFile::Result::NotAFile && !MoveToFreeName(path, QStringLiteral(".stale")).isEmpty())
        taken = lock->take(path, computer, pid, &reason);
    if (taken == LockFile::Result::Taken) {
        g_instanceLock = std::move(lock);
        return true;
    }
    if (taken != LockFile::Result::Busy)
        refusal = LoadResText(22252, QDir::toNativeSeparators(ShortPathText(path)), reason);
    return false;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, double points, bool bold,
              const QColor& color = QColor())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    l->adjustSize();
    return l;
}

// The product picture: a hand-held detector with its display.
QPixmap ProductPicture(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(230, 120, 20));
    p.drawRoundedRect(QRectF(w * 0.15, h * 0.05, w * 0.7, h * 0.9), 12, 12);
    p.setBrush(QColor(60, 60, 60));
    p.drawRoundedRect(QRectF(w * 0.25, h * 0.15, w * 0.5, h * 0.3), 4, 4);
    p.setPen(QColor(120, 255, 120));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(h / 12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(w * 0.25, h * 0.15, w * 0.5, h * 0.3), Qt::AlignCenter, QStringLiteral("0 %LEL"));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(200, 200, 200));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(w * (0.32 + 0.18 * i), h * 0.6), w * 0.06, w * 0.06);
    return pm;
}
} // namespace

void SetInstanceLockPath(const QString& path) { g_instancePath = path; }

void ReleaseInstanceLock()
{
    if (g_instanceLock)
        g_instanceLock->releaseAndDelete();
    g_instanceLock.reset();
}

void ReadCommandLineSwitches(const QString& commandLine)
{
    const QString upper = commandLine.toUpper();
    DebugMode = upper.contains(QLatin1String("-DEBUG"));
    PowerEventMode = upper.contains(QLatin1String("-ZD4400"));
}

SplashPlaces LayoutSplashPlaces(const SplashSizes& s)
{
    SplashPlaces p;
    p.WindowWidth = s.CompanyWidth + s.PictureWidth + 360;
    p.WindowHeight = s.TitleHeight + s.PictureHeight + 450;
    // no border: the inner size is the window's size
    p.FrameLeft = 60;
    p.FrameTop = 0;
    p.FrameWidth = p.WindowWidth - 120;
    p.FrameHeight = p.WindowHeight - 120;
    p.TitleLeft = 240;
    p.TitleTop = 240;
    p.TMLeft = p.TitleLeft + s.TitleWidth + 120;
    p.TMTop = 240;
    p.BorderLeft = 120;
    p.BorderWidth = p.FrameWidth - 2 * 120;
    p.Border0Top = p.TitleTop + s.TitleHeight + 60;
    p.Border1Top = p.Border0Top + p.BorderHeight;
    auto right = [&](double w) { return p.FrameWidth - 120 - w; };
    p.PcsLeft = right(s.PcsWidth);
    p.PcsTop = p.Border0Top;
    p.VersionLeft = right(s.VersionWidth);
    p.VersionTop = p.PcsTop + s.PcsHeight + 120;
    p.CopyrightLeft = right(s.CopyrightWidth);
    p.CopyrightTop = p.FrameHeight - 120 - s.CopyrightHeight;
    p.CompanyLeft = right(s.CompanyWidth);
    p.CompanyTop = p.CopyrightTop - 120 - s.CompanyHeight;
    return p;
}

frmOpen::frmOpen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmOpen"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    setFont(f);
    fraOpen = new QWidget(this);
    fraOpen->setObjectName(QStringLiteral("fraOpen"));
    const QColor red(192, 0, 0);
    lblTitle = label(fraOpen, "lblTitle", QStringLiteral("ZD-4400 Data Logger"), 16.5, true, red);
    lblTM = label(fraOpen, "lblTM", QStringLiteral("TM"), 10.5, true, red);
    for (int i = 0; i < 2; ++i) {
        lblBorder[i] = new QLabel(fraOpen);
        lblBorder[i]->setObjectName(QStringLiteral("lblBorder(%1)").arg(i));
        lblBorder[i]->setAutoFillBackground(true);
        QPalette p = lblBorder[i]->palette();
        p.setColor(QPalette::Window, i == 0 ? Qt::white : Qt::black);
        lblBorder[i]->setPalette(p);
    }
    // The platform line names no platform: the program is not one for Windows.
    lblPCs = label(fraOpen, "lblPCs", QString(), 13.5, true);
    lblPCs->hide();
    lblVersion = label(fraOpen, "lblVersion", QString(), 13.5, true);
    lblCompany = label(fraOpen, "lblCompany", QString(), 13.5, true);
    lblCopyright = label(fraOpen, "lblCopyright", QStringLiteral("Copyright (C) 2026 All rights reserved."), 9, true);
    imgPlumeo = new QLabel(fraOpen);
    imgPlumeo->setObjectName(QStringLiteral("imgPlumeo"));
    imgPlumeo->setScaledContents(true);
    lblChecking = label(fraOpen, "lblChecking", QString(), 9, false);
    lblChecking->hide();
    connect(&tmrTimer, &QTimer::timeout, this, [this] { ++m_ticks; });
}

frmOpen::~frmOpen()
{
    // A splash that ends before its wait gives the cursor back all the same.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

bool frmOpen::Load(const QStringList& arguments)
{
    QString refusal;
    if (!TakeInstanceLock(refusal)) {
        AppDialogs().MsgBox(
            this, refusal.isEmpty() ? LoadResText(99) : refusal, vbOKOnly | vbCritical, LoadResText(5001));
        return false;
    }
    StartDir = QDir::currentPath();
    lblVersion->setText(QStringLiteral("P.No.") + SoftwarePartNumber());
    // The company line sets the window's width: it must stay at least as wide
    // as the copyright line below it, or the picture covers that line.
    lblCompany->setText(LoadResText(101) == QLatin1String("EN") ? QStringLiteral("Gas Detection Instruments, Ltd.")
                                                                : QStringLiteral("ガス検知インスツルメンツ株式会社"));
    for (QLabel* l : {lblVersion, lblCompany})
        l->adjustSize();
    LayoutSplash();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    show();
    if (!m_waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
    // the program name is not part of the switches
    ReadCommandLineSwitches(arguments.mid(1).join(QLatin1Char(' ')));
    return true;
}

void frmOpen::LayoutSplash()
{
    imgPlumeo->resize(120, 180);
    imgPlumeo->setPixmap(ProductPicture(120, 180));
    SplashSizes s;
    s.TitleWidth = PixelsToTwipsX(lblTitle->width());
    s.TitleHeight = PixelsToTwipsY(lblTitle->height());
    s.TMWidth = PixelsToTwipsX(lblTM->width());
    // an empty platform line takes no room
    s.PcsWidth = lblPCs->text().isEmpty() ? 0 : PixelsToTwipsX(lblPCs->width());
    s.PcsHeight = lblPCs->text().isEmpty() ? 0 : PixelsToTwipsY(lblPCs->height());
    s.VersionWidth = PixelsToTwipsX(lblVersion->width());
    s.CompanyWidth = PixelsToTwipsX(lblCompany->width());
    s.CompanyHeight = PixelsToTwipsY(lblCompany->height());
    s.CopyrightWidth = PixelsToTwipsX(lblCopyright->width());
    s.CopyrightHeight = PixelsToTwipsY(lblCopyright->height());
    s.PictureWidth = PixelsToTwipsX(120);
    s.PictureHeight = PixelsToTwipsY(180);
    const SplashPlaces p = LayoutSplashPlaces(s);
    resize(TwipsToPixelsX(p.WindowWidth), TwipsToPixelsY(p.WindowHeight));
    fraOpen->setGeometry(TwipsRect(p.FrameLeft, p.FrameTop, p.FrameWidth, p.FrameHeight));
    auto at = [](QWidget* w, double l, double t) { w->move(TwipsToPixelsX(l), TwipsToPixelsY(t)); };
    at(lblTitle, p.TitleLeft, p.TitleTop);
    at(lblTM, p.TMLeft, p.TMTop);
    for (int i = 0; i < 2; ++i)
        lblBorder[i]->setGeometry(TwipsRect(p.BorderLeft, i == 0 ? p.Border0Top : p.Border1Top, p.BorderWidth,
                                            p.BorderHeight));
    at(lblPCs, p.PcsLeft, p.PcsTop);
    at(lblVersion, p.VersionLeft, p.VersionTop);
    at(lblCopyright, p.CopyrightLeft, p.CopyrightTop);
    at(lblCompany, p.CompanyLeft, p.CompanyTop);
    at(imgPlumeo, 120, 840);
}

std::unique_ptr<frmMain> frmOpen::Activate()
{
    m_ticks = 0;
    tmrTimer.setInterval(m_tickMs);
    tmrTimer.start();
    PumpWhile([this] { return m_ticks < 5; });
    auto main = std::make_unique<frmMain>();
    const bool loaded = main->Load({ [this] { ShowChecking(); }, m_checkingMs });
    if (loaded) {
        main->show();
        main->activateWindow();
    }
    close();
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    m_waitCursor = false;
    if (!loaded)
        return nullptr;
    return main;
}

void frmOpen::ShowChecking()
{
    lblChecking->setText(LoadResText(22790));
    // below the version line, right of the picture, at the frame's right
    // edge as the lines above
    const int right = fraOpen->width() - TwipsToPixelsX(120);
    const int left = imgPlumeo->geometry().right() + 1 + TwipsToPixelsX(120);
    lblChecking->setWordWrap(true);
    lblChecking->setAlignment(Qt::AlignRight | Qt::AlignTop);
    const int width = std::max(1, right - left);
    lblChecking->setGeometry(
        left, lblVersion->geometry().bottom() + 1 + TwipsToPixelsY(120), width, lblChecking->heightForWidth(width));
    lblChecking->show();
    // the start waits for the check and handles no events meanwhile
    repaint();
}

void frmOpen::mouseDoubleClickEvent(QMouseEvent*)
{
    AppDialogs().MsgBox(this, QStringLiteral("Pause!!"), vbOKOnly | vbInformation, QStringLiteral("Pause"));
}
