#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The folder of the source tree's test data.
QString TestSourceDir();

// Reads a whole file; empty when missing.
QByteArray ReadAll(const QString& path);
// Writes bytes as the whole file; false when not all of them landed.
bool WriteAll(const QString& path, const QByteArray& bytes);
