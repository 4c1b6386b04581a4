#pragma once
// What every benchmark program shares: its run folder and its main's end.
#include "Database.h"
#include "Globals.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The program's folders and a fresh database inside dir; false when they
// cannot be made.
inline bool UseRunFolder(const QTemporaryDir& dir)
{
    StartDir = dir.path();
    DataLocation = dir.path();
    DataFolder = dir.filePath(QStringLiteral("Data"));
    DatabasePath = dir.filePath(QStringLiteral("ZD4400.mdb"));
    return QDir().mkpath(DataFolder) && CreateDatabase(DatabasePath);
}

// Widgets draw offscreen unless a platform is named.
inline void UseOffscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Google Benchmark's run, once the program has made its Qt application.
inline int RunRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
