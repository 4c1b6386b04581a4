#pragma once
// Small builders of the panels' controls as the form design has them: an
// object name ("name(i)" for an indexed control), a container, and a place
// and size in twips.
#include "ShellWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace form {

inline QString indexed(const char* base, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i); }

template <class T> T* make(QWidget* parent, const QString& name)
{
    T* w = new T(parent);
    w->setObjectName(name);
    return w;
}

inline ShellFrame* frame(QWidget* parent, const QString& name, bool borderless = false)
{
    auto* f = new ShellFrame(parent, borderless);
    f->setObjectName(name);
    return f;
}

template <class T> T* placed(QWidget* parent, const QString& name, double l, double t, double w, double h)
{
    T* c = make<T>(parent, name);
    MoveTw(c, {l, t, w, h});
    return c;
}

// A label with a white (window) background and a single border.
inline QLabel* boxedLabel(QWidget* parent, const QString& name, double l, double t, double w, double h,
                          bool centred = false)
{
    auto* lb = placed<QLabel>(parent, name, l, t, w, h);
    lb->setFrameShape(QFrame::Box);
    lb->setAutoFillBackground(true);
    lb->setBackgroundRole(QPalette::Base);
    if (centred)
        lb->setAlignment(Qt::AlignCenter);
    return lb;
}

inline FlexGrid* grid(QWidget* parent, const QString& name, int cols, int rows = 1)
{
    auto* g = make<FlexGrid>(parent, name);
    g->setCols(cols);
    g->setRows(rows);
    return g;
}

} // namespace form
