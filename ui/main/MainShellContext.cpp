// The context the main window hands to its panels: each service passes on to
// the window or to the panel that owns the step.
#include "MainShellContext.h"

#include "frmMain.h"

// Hides each frame before showing the wanted one, so at most one stays visible and
// frmMain::VisiblePanel, which returns the first frame not hidden, finds it. The index goes
// unchecked into fraMenu: it must be 0 to 5, and the -1 that VisiblePanel gives for no panel must
// not be passed on.
void ShellContext::ShowPanelFrame(int panel)
{
    for (ShellFrame* f : m_w.fraMenu)
        f->setVisible(false);
    m_w.fraMenu[panel]->setVisible(true);
}

void ShellContext::RepaintPanel(int panel) { m_w.fraMenu[panel]->repaint(); }

QWidget& ShellContext::Window() { return m_w; }
uclZdif& ShellContext::Link() { return *m_w.uclZD4400; }
clsInstrument& ShellContext::Instrument() { return m_w.Instrument(); }
QTimer& ShellContext::MainTimer() { return m_w.tmrInter; }
void ShellContext::ShowPanel(int stripIndex) { m_w.cmdInst_Click(stripIndex); }
int ShellContext::VisiblePanel() const { return m_w.VisiblePanel(); }
// Resize lays out the inside of the visible panel only, so a panel has to be shown before this
// call.
void ShellContext::Relayout() { m_w.Resize(); }
bool ShellContext::StripButtonEnabled(int i) const { return m_w.cmdInst[i]->isEnabled(); }
void ShellContext::EnableStripButton(int i, bool enabled) { m_w.cmdInst[i]->setEnabled(enabled); }
bool ShellContext::FirstActivation() const { return m_w.FirstActivation; }
void ShellContext::ActivateAfresh()
{
    // Set before the call, so Activate runs with the flag true whatever an earlier activation left
    // in it.
    m_w.FirstActivation = true;
    m_w.Activate();
}
bool ShellContext::Unloaded() const { return m_w.Unloaded(); }
bool ShellContext::SaveDisplaySettings() { return m_w.SaveDisplaySettings(); }
void ShellContext::InitDefaults() { m_w.InitMainDefaults(); }
void ShellContext::ApplyDisplaySettings() { m_w.ApplyDisplaySettings(); }
void ShellContext::OpenLogBrowse(const LogSelection& log, bool alarmLog)
{
    m_w.OpenLogBrowse(log, alarmLog);
}
void ShellContext::SetGraphValueColor(int channel, int32_t color) { m_w.SetGraphValueColor(channel, color); }
