#pragma once
// The Data panel on a database of about twenty logs of every kind, stored by
// the store code from three instruments' memory images: A123 at station ST1
// with user 2X, A123 at ST12 with user X (their user keys meet: "ST1"+"2X"
// and "ST12"+"X"), and B7 at a station whose ID holds quotes, with no user.
#include "Dialogs.h"
#include "FileNames.h"
#include "Globals.h"
#include "Language.h"
#include "LibraryImages.h"
#include "LogLibrary.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "frmMain.h"
#include "PanelContext.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

class LibraryFixture : public ::testing::Test {
protected:
    static LibraryImage InstrumentA()
    {
        LibraryImage a;
        a.serial = QStringLiteral("A123");
        a.station = QStringLiteral("ST1");
        a.user = QStringLiteral("2X");
        a.powerHours = { 1, 5, 8, 12 };
        a.snapHours = { 2, 3, 9 };
        a.leakHours = { 2, 10 };
        a.alarmTrends = 1;
        a.intervalLogs = 1;
        a.barHoles = 1;
        a.alarmEventBlocks = 6; // 12 events
        a.troubleEventBlocks = 2;
        a.calPages = 11;
        a.bumpPages = 3;
        return a;
    }
    static LibraryImage InstrumentB()
    {
        LibraryImage b;
        b.serial = QStringLiteral("A123");
        b.station = QStringLiteral("ST12");
        b.user = QStringLiteral("X");
        b.month = 11;
        b.intervalLogs = 1;
        b.powerHours = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }; // 11 events
        return b;
    }
    static LibraryImage InstrumentC()
    {
        LibraryImage c;
        c.serial = QStringLiteral("B7");
        c.station = QStringLiteral("x' Or 'a'='a");
        c.user = QString();
        c.snapHours = { 4 };
        c.alarmTrends = 1;
        return c;
    }

    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        SetCurrentLanguage(Language::English);
        // the cases' dates in the form of a machine that names no language,
        // whatever this machine's
        QLocale::setDefault(QLocale::c());
        SetAppDialogs(&dialogs);
        PowerEventMode = false;
        // the event logs are dated with the download's time
        double now = 0;
        DateSerialOle(2014, 1, 15, 10, 0, 0, now);
        SetOleNowOverride([now] { return now; });
        const QString image = db.filePath(QStringLiteral("ZD4400.DAT"));
        for (const LibraryImage& i : { InstrumentA(), InstrumentB(), InstrumentC() })
            ASSERT_TRUE(i.Store(image));
        w = std::make_unique<frmMain>();
        w->resize(1000, 700);
        lib = w->Library;
        lib->ShowDeletePopup = [this](const QPoint&) { ++popups; };
        lib->AskPassword = [this](QWidget*) { return passwordAnswer; };
    }
    void TearDown() override
    {
        w.reset();
        SetAppDialogs(nullptr);
        SetOleNowOverride({});
        PowerEventMode = false;
        QLocale::setDefault(QLocale::system());
    }

    // Ticks the grouping boxes without regrouping, then rebuilds.
    void Group(bool serial, bool station, bool user)
    {
        const QString saved = DatabasePath;
        DatabasePath.clear();
        w->Library->chkLog[0]->setChecked(serial);
        w->Library->chkLog[1]->setChecked(station);
        w->Library->chkLog[2]->setChecked(user);
        DatabasePath = saved;
        w->Context().LogTreeDirty = true;
        lib->BuildLogTree();
    }

    // The tree as "key|text" lines, indented by depth.
    QStringList TreeDump() const
    {
        QStringList out;
        for (const QString& key : lib->TreeKeys()) {
            const LogTreeNode n = lib->NodeByKey(key);
            int depth = 0;
            for (LogTreeNode p = n->parent(); p; p = p->parent())
                ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + key + QLatin1Char('|') + n->text(0);
        }
        return out;
    }

    // The list as rows of texts, columns joined by "|".
    QStringList ListDump() const
    {
        QStringList out;
        for (int i = 0; i < lib->ListCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < lib->ListColumns(); ++c)
                cells << lib->ListText(i, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The property grid as rows of texts, columns joined by "|".
    QStringList GridDump() const
    {
        QStringList out;
        FlexGrid* g = w->Library->vfgLog;
        for (int r = 0; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->Cols(); ++c)
                cells << g->TextMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QString KeyOf(int seqNo, char leaf) const { return QString::number(seqNo) + QLatin1Char(' ') + QLatin1Char(leaf); }
    // The SeqNo of the first log of a kind (and serial number when given).
    int SeqOf(int types, const QString& serial = QString()) const
    {
        const auto rows = serial.isEmpty()
            ? db.Rows(QStringLiteral("Select Min(SeqNo) From Log_Head Where Types=?"), { types })
            : db.Rows(QStringLiteral("Select Min(SeqNo) From Log_Head Where Types=? And SerialNo=?"), { types, serial });
        return rows.value(0).value(0).toInt();
    }

    TestDatabase db;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmMain> w;
    LogLibrary* lib = nullptr;
    int popups = 0;
    bool passwordAnswer = true;
};
