/*
 * Lets panels work against the PanelContext interface without knowing the window type: each
 * override ends in the one frmMain reference held here. frmMain is only forward-declared, so
 * bodies that touch its members belong in the .cpp.
 */
#pragma once
#include "PanelContext.h"

class frmMain;

// The main window's context for its panels.
class ShellContext final : public PanelContext {
    Q_OBJECT
public:
    // The null parent leaves deletion to whoever creates the context.
    explicit ShellContext(frmMain& w)
        : PanelContext(nullptr)
        , m_w(w)
    {
    }

    QWidget& Window() override;
    uclZdif& Link() override;
    clsInstrument& Instrument() override;
    QTimer& MainTimer() override;

    void ShowPanel(int stripIndex) override;
    void ShowPanelFrame(int panel) override;
    int VisiblePanel() const override;
    void RepaintPanel(int panel) override;
    void Relayout() override;
    bool StripButtonEnabled(int i) const override;
    void EnableStripButton(int i, bool enabled) override;
    bool FirstActivation() const override;
    void ActivateAfresh() override;
    bool Unloaded() const override;
    bool SaveDisplaySettings() override;
    void InitDefaults() override;
    void ApplyDisplaySettings() override;

    void OpenLogBrowse(const LogSelection& log, bool alarmLog) override;
    void SetGraphValueColor(int channel, int32_t color) override;

private:
    // Not owned; the window must outlive this context.
    frmMain& m_w;
};
