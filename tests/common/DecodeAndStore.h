#pragma once
// Decodes a memory image as a download does and stores every log it finds,
// then reads back what the store left: one row and one trend file per log,
// and what the walk named.
#include "Database.h"
#include "Globals.h"
#include "LogCollectionContract.h"
#include "TestDatabase.h"
#include "TrendDataFile.h"
#include "clsInstrument.h"
#include "clsInterval.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <vector>

// Stores in memory where the machine has a memory file system.
struct TmpInMemory {
    QByteArray tmp = qgetenv("TMPDIR");
    TmpInMemory()
    {
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }
    ~TmpInMemory()
    {
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    }
};

// What a store left of one log: its row and its file.
struct StoredLog {
    int dcount = 0;
    int lunchBreak = 0; // its marks, the rest kept among them (MarksOfRow)
    qint64 keptRest = 0; // its KeptRest column
    QByteArray file;
    bool operator==(const StoredLog&) const = default;
};

struct Outcome {
    QMap<QString, StoredLog> logs; // by name
    std::vector<UnreadRecord> named;
};

// Decodes the image into db and stores every log.
template <class Logs = clsIntervals> Outcome decodeAndStoreIn(TestDatabase& db, const QByteArray& image)
{
    clsInstrument instrument;
    instrument.setRomNumber(4711);
    const QString path = db.filePath("ZD4400.DAT");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
    f.close();
    Logs logs;
    logs.setInstruments(&instrument);
    const bool read = logs.ReadBinaryLog(path);
    EXPECT_TRUE(read || logs.AreaEmpty()) << logs.DecodeError().toStdString();
    Outcome out;
    out.named = logs.UnreadRecords();
    for (auto* r : logs) {
        r->setInstrument(&instrument);
        EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
    }
    for (const QVariantList& row : db.Rows("Select Names, Dcount, LunchBreak, FolderID, KeptRest From Log_Head")) {
        StoredLog s;
        s.dcount = row[1].toInt();
        s.keptRest = row[4].toLongLong();
        s.lunchBreak = MarksOfRow(row[2].toInt(), s.keptRest);
        QFile t(TrendFilePath(row[3].toString(), row[0].toString()));
        if (t.open(QIODevice::ReadOnly))
            s.file = t.readAll();
        out.logs.insert(row[0].toString(), s);
    }
    return out;
}

// The same into a fresh database.
template <class Logs = clsIntervals> Outcome decodeAndStore(const QByteArray& image)
{
    TestDatabase db;
    EXPECT_TRUE(db.ok());
    return decodeAndStoreIn<Logs>(db, image);
}
