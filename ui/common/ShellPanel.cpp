/*
 * Names each panel's frame by its index and hides it until shown explicitly.
 */
#include "ShellPanel.h"

#include "FormBuild.h"

ShellPanel::ShellPanel(PanelContext& context, QWidget* window, int index, bool borderless)
    : ShellFrame(window, borderless)
    , Context(context)
{
    setObjectName(form::indexed("fraMenu", index));
    hide();
}
