// A second copy of the program's start-up database step, for the lock tests:
// runs it on the data location given as argument and prints the outcome.
#include "Database.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DataLocation = QString::fromLocal8Bit(argv[1]);
    const DatabaseOpenResult r = OpenDatabaseLocked();
    QTextStream out(stdout);
    switch (r.state) {
    case DatabaseLockState::Locked:
        out << "LOCKED\n";
        break;
    case DatabaseLockState::Refused:
        out << "REFUSED\n";
        break;
    case DatabaseLockState::Unlocked:
        out << "UNLOCKED\n";
        break;
    }
    out << r.message << "\n";
    out.flush();
    // A refused copy ends at once, leaving the holder's file alone.
    if (r.state == DatabaseLockState::Locked)
        ReleaseDatabaseLock();
    return 0;
}
