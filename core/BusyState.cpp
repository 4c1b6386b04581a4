/*
 * Keeps one process-wide state that nested scopes save and restore, so they must end innermost
 * first.
 */
#include "BusyState.h"

namespace {
int g_busyState = 0;
} // namespace

int BusyState() { return g_busyState; }

BusyStateScope::BusyStateScope(int state)
    : m_outer(g_busyState)
{
    g_busyState = state;
}

BusyStateScope::~BusyStateScope() { g_busyState = m_outer; }

void BusyStateScope::Set(int state) { g_busyState = state; }
