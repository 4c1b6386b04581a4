// frmMain.Resize: the one place where the main window's controls are placed
// and sized. The rules themselves are the twip functions of MainShellLayout;
// this file reads the controls' current sizes and applies the results.
#include "frmMain.h"

#include "ShellPanel.h"

#include "Twips.h"

#include <QResizeEvent>

int frmMain::VisiblePanel() const
{
    for (int i = 0; i < PanelCount; ++i)
        if (!fraMenu[i]->isHidden())
            return i;
    return -1;
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Resize();
}

QSize frmMain::MinClientSize() const
{
    const int extraX = frameGeometry().width() - width();
    const int extraY = frameGeometry().height() - height();
    return QSize(TwipsToPixelsX(MinWindowWidth) - extraX, TwipsToPixelsY(MinWindowHeight) - extraY);
}

void frmMain::Resize()
{
    if (isMinimized())
        return;
    // minimum outer size; the nested run that the change raises is complete
    // in itself, and this run goes on at the corrected size
    const QSize minClient = MinClientSize();
    if (minimumSize() != minClient)
        setMinimumSize(minClient);
    if (!isMaximized() && !isFullScreen() && (width() < minClient.width() || height() < minClient.height()))
        resize(std::max(width(), minClient.width()), std::max(height(), minClient.height()));

    const FrameGeometry frame = LayoutFrame(PixelsToTwipsX(width()), PixelsToTwipsY(height()));
    for (ShellFrame* f : fraMenu)
        MoveTw(f, frame.Panel);
    const int shown = VisiblePanel();
    if (shown >= 0)
        fraMenu[shown]->LayoutPanel(frame.Panel);
    for (int k = 0; k < StripButtonCount; ++k)
        MoveTw(cmdInst[k], frame.Buttons[k]);
}
