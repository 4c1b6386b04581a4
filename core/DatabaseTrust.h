#pragma once
// The trust check of the start: whether the database file is one the program
// can store into (its tables and columns the program's own, made as the
// program makes them, no trigger or unique index on them, and, when the file
// may have changed outside the program, no damage in its pages). Read only,
// but for the engine's rollback of a transaction a crash cut half-way.
#include "Database.h"

#include <QString>

// Why a database is refused: the head text (not ours, damaged, unusable)
// and the reason it names; no head when the file can be trusted.
struct Refusal {
    int head = 0;
    QString reason;
    bool recovered = false; // the engine played back a journal into the file first
};

// Whether the start reads the whole file for damage: only when it may have
// changed outside the program, that is unless it is the very file the last
// clean end recorded, as it was left then. Either way the record is gone
// from here on, so a crash leaves the file to be checked in full.
bool CheckInFull(const QString& path, const QString& record);

// UntrustedDatabase; a check of every page runs aside while the start waits,
// so that one that takes more than a moment can be shown as such.
Refusal CheckedDatabase(const QString& path, bool checkPages, const DatabaseCheckNotice& notice);
