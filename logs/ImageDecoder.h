#pragma once
// The decode's entry: the memory image the link fetched is handed to one log
// kind's collection, which walks its records. The store steps decode through
// it; the link only fetches the bytes.
#include <QList>
#include <QString>

#include <memory>

class ILogCollection;

class ImageDecoder {
public:
    // Hands the image to the collection (kept until the next one of its kind)
    // and returns the collection's result.
    bool ReadBinDump(const QString& path, const std::shared_ptr<ILogCollection>& collection);

private:
    QList<std::shared_ptr<ILogCollection>> m_lastCollections;
};
