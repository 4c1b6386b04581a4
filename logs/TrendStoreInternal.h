#pragma once
// What the store's rules (TrendStore.cpp) and the placing of its files
// (TrendPlacement.cpp) share. No other file includes it.
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace TrendStoreInternal {

inline const QString kPendingTail = QStringLiteral(".pending");

// Tells TrendStoreStepHook, when set, that step is done.
void stepDone(const char* step);

// The rows of folderID whose file is base (a name through the cleaner).
bool rowsNamingFile(QSqlDatabase& db, const QString& folderID, const QString& base, std::vector<int32_t>& seqNos,
    QString& error);

} // namespace TrendStoreInternal
