#pragma once
// What the program keeps, at each clean end, to know its database file again
// at the next start: which file it closed (its path, device and inode), how
// it left it (size, modification and change times) and the engine's header
// of it (its change counter, page count and schema cookie among them). A
// start that finds the same file as it was left, with no journal beside it,
// need not read all of it again to trust it: nobody wrote into it since.
//
// The record lies beside the settings file in StartDir, with the program's
// own state: a data folder may be shared, copied or put back from a backup
// together with whatever lies beside the database, and another installation
// that uses the same database keeps its own record. It is written aside,
// synced and renamed into place, and removed (the removal synced) as soon
// as a start takes the file into use, so a run that ends without a clean end
// (a crash, a kill, a power cut) leaves no record, and the next start checks
// the file in full.
#include <QString>

// StartDir/ZD4400.end; empty while StartDir is not set.
QString CleanEndRecordPath();

// Whether the database at path is the file the last clean end recorded in
// record, unchanged since (same file, size, times and header; no journal
// beside it). The record is removed either way, for good on the disk, since
// the file is in use from now on; one that cannot be removed counts as no
// match. A record left aside by a run that no longer runs goes too.
bool TakeCleanEnd(const QString& path, const QString& record);

// Records that the database at path was closed cleanly: its data synced,
// then its stamp written into record (aside, synced, renamed, the folder
// synced). Nothing is recorded while a journal lies beside it (a transaction
// still open). False when it was not recorded: the next start then checks
// the file in full, which is all a failure here costs.
bool KeepCleanEnd(const QString& path, const QString& record);
