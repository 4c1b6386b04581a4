#pragma once
// A panel of the main window: a frame (fraMenu(i)) that owns its controls,
// their captions, its layout and its behaviour. The window knows a panel
// only through this interface; what panels share comes through the context.
#include "PanelLayout.h"
#include "ShellWidgets.h"

class PanelContext;

class ShellPanel : public ShellFrame {
    Q_OBJECT
public:
    // The frame fraMenu(index) on the window; the Last Calibration panel has
    // neither border nor caption.
    ShellPanel(PanelContext& context, QWidget* window, int index, bool borderless = false);

    // The string table's texts on the panel's controls, captions fitted.
    virtual void SetCaptions() = 0;
    // Places the controls for the panel's rectangle (twips); the window
    // places the frame itself.
    virtual void LayoutPanel(const TwipRect& panel) = 0;
    // The window's defaults (at start and after the automatic mode's
    // power-off).
    virtual void InitDefaults() {}
    // The settings file was read at start: the panel shows what it holds.
    virtual void SettingsRead() {}
    // The display settings (font, graph colour) shown again / kept for the
    // settings file.
    virtual void ShowDisplaySettings() {}
    virtual void KeepDisplaySettings() {}
    // The end of the load sequence.
    virtual void Loaded() {}
    // The command strip brings the panel to the front: Fill first shows what
    // it holds now, Shown follows once the panel is in front.
    virtual void Fill() {}
    virtual void Shown() {}

protected:
    PanelContext& Context;
};
