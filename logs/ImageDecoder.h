#pragma once
// The decode's entry: the memory image the link fetched is handed to one log
// kind's collection, which walks its records. The store steps decode through
// it; the link only fetches the bytes.
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DumpImage;
class ILogCollection;
class LogCollectionBase;

class ImageDecoder {
public:
    // Hands the image to the collection (kept until the next one of its kind)
    // and returns the collection's result.
    bool ReadBinDump(const QString& path, const std::shared_ptr<ILogCollection>& collection);
    // The same from an image already read: a download reads its memory
    // once, and each kind's collection walks that one image.
    bool ReadBinDump(const DumpImage& image, const std::shared_ptr<LogCollectionBase>& collection);

private:
    // Keeps collection in place of the last of its kind and runs read.
    bool decode(const std::shared_ptr<ILogCollection>& collection, const std::function<bool()>& read);

    QList<std::shared_ptr<ILogCollection>> m_lastCollections;
};
