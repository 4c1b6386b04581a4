#pragma once
// The sample file of one interval, bar-hole or alarm trend: records of 28
// bytes, little-endian: an OLE date (double) and one Single per gas 1 to 5.
// A stored 0 means "never written" (read as -101); a reading of 0 is stored
// as -100. The file has no header; its record count is the number of records
// begun. Lives at DataFolder/YY/MM/<name>.Dat.
#include <QFile>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>

constexpr int kTrendRecordSize = 28;
constexpr int kTrendGases = 5;

// The file name (without extension) of a log name: through the one file-name
// cleaner, so "*" becomes "_" and a name from instrument data stays one
// harmless path component.
QString TrendFileName(const QString& name);
// DataFolder/YY/MM/TrendFileName(names).Dat for a FolderID "MM/YY"; empty
// when DataFolder is not set.
QString TrendFilePath(const QString& folderID, const QString& names);

// The path of a log's trend data file for reading: only a file that, every
// link followed, lies inside DataFolder (the rule the deletion uses); empty
// otherwise, so a link out of the data folder reads as no file.
QString ReadableTrendFilePath(const QString& folderID, const QString& names);
// Why the trend data file of a log is refused, as the user is told: a path
// that leads out of the data folder (a link), or no place at all. Empty when
// the file may be read or is simply missing.
QString TrendFileRefusal(const QString& folderID, const QString& names);

// Writes date at the record's start and value (0 as -100) at its gas place,
// flushed, so a full disk is seen here. n is 1-based, gas 1 to 5. False on a
// file failure or a place before the start.
bool PutTrendValue(int32_t n, QFile& file, int16_t gas, float value, double date);
// Flushes and closes a trend data file that was written; False (with the
// file's error text) when what was written did not reach the file.
bool CloseWrittenTrendFile(QFile& file, QString* error = nullptr);
// The same writes as PutTrendValue, made in memory and written back in large
// pieces in file order: a long log costs a few writes, not two system calls
// per sample. The file ends where the last write ends, as with PutTrendValue.
// Flush (also run by the destructor) writes what is held; every failure is
// kept, so a later Put or Flush reports it.
class TrendFileWriter {
public:
    // open: makes file and opens it, for a writer given one not yet open
    // (false with the reason); called before the first byte is written.
    explicit TrendFileWriter(QFile& file, std::function<bool(QString& reason)> open = {});
    ~TrendFileWriter();
    TrendFileWriter(const TrendFileWriter&) = delete;
    TrendFileWriter& operator=(const TrendFileWriter&) = delete;

    // Writes back nothing while what it would write equals twin (a file that
    // may hold the same records, read only): the first difference writes what
    // was held back, from twin, and ends the comparing. twin must outlive
    // the writer.
    void CompareWith(QFile* twin);
    // Nothing was written: every record flushed so far equals twin's.
    bool HeldBackByTwin() const { return m_twin != nullptr; }
    // The records held back written into the file after all; false on a
    // failure (kept as for a write).
    bool WriteHeldBack();
    // Whether the size bytes written, all held back, make exactly the twin.
    bool HeldBackWhole(qint64 size) const;

    bool Put(int32_t n, int16_t gas, float value, double date);
    // Writes zeros (what a new file reads as no value) from the end up to end.
    bool PadTo(qint64 end);
    bool Flush();
    // A write, read or flush failed; what the file said then.
    bool Failed() const { return m_failed; }
    QString ErrorString() const { return m_error; }

private:
    struct Chunk {
        qint64 index = -1;
        QByteArray bytes; // its first bytes: a piece grows as far as it is written
        uint64_t used = 0; // for choosing the one to write back
    };
    static char* room(Chunk& c, qint64 size);
    bool twinHolds(qint64 start, const char* data, qint64 n);
    bool write(qint64 at, const char* data, int n);
    Chunk* chunk(qint64 index);
    bool writeBack(Chunk& c);
    bool fileOpen();
    void fail(const QString& reason = QString());

    QFile& m_file;
    std::function<bool(QString&)> m_open;
    QFile* m_twin = nullptr;
    qint64 m_twinSize = 0;
    std::map<qint64, qint64> m_heldBack; // chunk index -> bytes equal to twin's there
    QByteArray m_twinBytes; // the twin's piece being compared
    qint64 m_fileSize = 0; // what the file holds (held back bytes counted)
    qint64 m_end = 0; // where it will end
    std::vector<Chunk> m_chunks; // never more than kChunks: they do not move
    Chunk* m_last = nullptr; // the piece written last
    uint64_t m_clock = 0;
    bool m_failed = false;
    QString m_error;
};

// The folders a decode renamed trend files into. Each is synced once when
// the decode ends rather than once per file: a folder of many logs costs one
// sync, and every file is in its folder on the disk before a row naming it is
// stored.
class TrendFolderSync {
public:
    void Add(const QString& folder) { m_folders.insert(folder); }
    // Syncs the folders added since the last call; false (ErrorString) when
    // one of them could not be synced.
    bool Sync();
    QString ErrorString() const { return m_error; }

private:
    QSet<QString> m_folders;
    QString m_error;
};

// A trend data file written whole and fresh: the records go into a new file
// beside the target (never through a link, never into what the target held),
// which Commit pads to whole records, syncs and renames over the target. A
// file that was not committed is removed again, and the target stays as it was.
class FreshTrendFile {
public:
    // shown: the path its failures name (the log's own file), when target
    // is a name of the decode's.
    explicit FreshTrendFile(const QString& target, const QString& shown = QString());
    ~FreshTrendFile();
    FreshTrendFile(const FreshTrendFile&) = delete;
    FreshTrendFile& operator=(const FreshTrendFile&) = delete;

    // Makes the new file; False (ErrorString) when it cannot, or when the
    // target's folder, every link followed, lies outside DataFolder.
    bool Open();
    // Before Open: the stored file that the records may equal (a log stored
    // before). While they do, nothing is written, and the new file is made
    // only once a record differs; a file that ends equal to it is never made
    // at all (NewPath then names the stored file) and is copied only when it
    // must be placed. A path that is no regular file in DataFolder is ignored.
    void CompareWith(const QString& stored) { m_twinPath = stored; }
    bool IsOpen() const { return m_writer != nullptr; }
    TrendFileWriter& Writer() { return *m_writer; }
    // The file of exactly records whole records takes the target's place;
    // its folder is added to folders, to be synced when the decode ends.
    bool Commit(int64_t records, TrendFolderSync& folders);
    // The two halves of Commit, for a file whose place is chosen later:
    // Finish makes the new file exactly records whole records and closes it
    // (readable at NewPath); Place syncs it, renames it to target (a file in
    // the same folder) and adds the folder to folders.
    bool Finish(int64_t records);
    bool Place(const QString& target, TrendFolderSync& folders);
    bool IsFinished() const { return m_finished; }
    // Where the records written can be read: the new file, or the stored
    // file they equal.
    QString NewPath() const { return m_sameAsTwin ? m_twinPath : m_newPath; }
    // Removes the new file; the target is not touched.
    void Drop();
    QString Target() const { return m_target; }
    // Why it failed, its writer's failure included.
    QString ErrorString() const;

private:
    bool fail(const QString& reason);
    // Makes the new file (m_error says why not).
    bool makeFile();
    bool writeTwinCopy();

    QString m_target;
    QString m_shown;
    QString m_newPath;
    bool m_finished = false;
    QFile m_file;
    QString m_twinPath;
    QFile m_twin;
    bool m_sameAsTwin = false; // finished equal to the twin: the new file was never written
    std::unique_ptr<TrendFileWriter> m_writer;
    QString m_error;
};

// Reads the gas's value of record n: stored 0 gives -101, -100 gives 0.
// Bytes past the end read as 0. False on a file failure.
bool GetTrendValue(int32_t n, QFile& file, int16_t gas, float& value);

// Records begun: the length divided by 28, rounded up.
int64_t TrendRecordCount(int64_t fileSize);
// Decodes one record as read from the file (a short last record is padded with 0).
void DecodeTrendRecord(const QByteArray& bytes, double& date, float values[kTrendGases]);

// Told how far a pass over a long log has come (records done of total),
// between the pieces it reads: a window pumps its events there.
using TrendPassProgress = std::function<void(int64_t done, int64_t total)>;

// Reads the records of a trend data file where a view needs them, so memory
// stays the same whatever the log's length: one record through a few small
// pieces kept (the rows in view, a graph's points), or a stretch of records
// in order through one large piece. The record count is taken when the file
// opens. Every read from the file first checks that the path still names the
// file opened, as it was: the same file (device and inode) of the same size.
// Its times alone moving (a touch, a new link, a changed mode) change nothing
// the reader read when every stretch it read still reads the same (a digest
// of each is kept); otherwise a file cut, extended, rewritten or replaced
// meanwhile is Changed for good, and every later read fails (records read 0).
class TrendFileReader {
public:
    TrendFileReader() = default;
    TrendFileReader(const TrendFileReader&) = delete;
    TrendFileReader& operator=(const TrendFileReader&) = delete;

    // Opens a regular file only; false with the reason in error.
    bool Open(const QString& path, QString* error = nullptr);
    int64_t Records() const { return m_records; }
    qint64 Bytes() const { return m_bytes; }
    // Record n (from 0) decoded as DecodeTrendRecord does; false (and a
    // record of 0 bytes) on a read failure, kept in ErrorString.
    bool Read(int64_t n, double& date, float values[kTrendGases]);
    // Calls each(n, date, values) for the records from up to to in order,
    // until it returns false; progress between pieces. False on a read failure.
    bool ForEach(int64_t from, int64_t to, const std::function<bool(int64_t n, double date, const float* values)>& each,
        const TrendPassProgress& progress = {});
    // The same pass a piece at a time: each(first, count, dates, values) with
    // the count records from first decoded (kTrendGases values a record), so
    // a long pass costs a call per piece, not per record.
    bool ForEachPiece(int64_t from, int64_t to,
        const std::function<bool(int64_t first, int64_t count, const double* dates, const float* values)>& each,
        const TrendPassProgress& progress = {});
    // The pass of ForEachPiece in parts read at once, each on a thread of
    // its own (the first on this one, which tells progress): part c, the
    // records from starts[c] up to the next start (the last up to to), read
    // from lead records before its start (the first from its start), its
    // pieces in order to each(c, ...) on its thread, the file looked at
    // before its first read and after each stretch of pieces, every piece's
    // bytes noted, so what was passed on before a look found the file's times
    // moved is compared with the file before the part goes on (a change
    // fails the pass). Then settle(c) in order here takes
    // each part as far as it came; false has the part read again here (to
    // each once more) and settled again. A failure ends the pass at the
    // first part in order that met one, that part settled: false, as
    // ForEachPiece would be.
    bool ForEachPieceInParts(const std::vector<int64_t>& starts, int64_t to, int64_t lead,
        const std::function<bool(int part, int64_t first, int64_t count, const double* dates, const float* values)>& each,
        const std::function<bool(int part)>& settle, const TrendPassProgress& progress = {});
    // The dates of the records named (ascending), read together: the file
    // is looked at once before and once after, not for each record. False
    // (every date 0) on a read failure or a change. Many are read in up to
    // parts stretches at once.
    bool ReadDates(const std::vector<int64_t>& records, std::vector<double>& dates, int parts = 1);
    QString ErrorString() const { return m_error; }
    // The file at the path is no longer the one opened, as it was.
    bool Changed() const { return m_changed; }

private:
    // Reads count records from first into bytes (0 where the file ends).
    bool readRecords(int64_t first, int64_t count, QByteArray& bytes);
    // The same read without looking at the file around it: only for reads
    // that are checked before and after as a whole.
    bool preadRecords(int64_t first, int64_t count, QByteArray& bytes);
    // That read leaving the reader as it is (for parts read at once): 0, the
    // error number, or -1 for a file that ends short of its size as opened.
    int preadAt(int64_t first, int64_t count, QByteArray& bytes) const;
    // What a failure of preadAt makes of the reader; true for none.
    bool readFailed(int failure);
    // How the path and the file opened compare with the file as last found
    // the same (the reader left as it is): the same; only its times moved
    // (what was read must be read again to tell); another file or size.
    enum class Look { Same, TimesMoved, Other };
    struct Identity;
    Look look(struct stat* held = nullptr) const { return look(m_identity, held); }
    // The same against the file as found at another moment (a pass's start).
    Look look(const Identity& as, struct stat* held = nullptr) const;
    // A read found short of the file as opened: Changed.
    void lostFile();
    // The path still names the file opened, as it was; Changed once not.
    // Times that moved are taken as the file's when every stretch read
    // still reads the same.
    bool unchanged();
    // Whether every stretch read still reads the same: 0, -1 for one that
    // does not, or the error number of a read that failed.
    int readStillSame() const;
    // A stretch read (count records from first, as read) while the file was
    // found the same before and after: its digest is kept. False (Changed)
    // when the same stretch read before read otherwise.
    struct ReadNote {
        int64_t first = 0;
        int64_t count = 0;
        size_t digest = 0;
    };
    ReadNote noteOf(int64_t first, int64_t count, const QByteArray& bytes) const;
    bool keepRead(const ReadNote& note);
    // Once the stretches read hold much more than the file, their digests
    // give way to those of the whole file in pieces.
    void keepWholeFile();

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        // the times at which what was read was last found the same
        timespec modified {};
        timespec changed {};
    };

    struct Piece {
        int64_t first = -1;
        QByteArray bytes;
        uint64_t used = 0;
    };
    QFile m_file;
    QString m_path;
    QByteArray m_name; // the path as the system takes it
    Identity m_identity;
    bool m_changed = false;
    // the digests of the stretches read, by first record and count
    std::map<std::pair<int64_t, int64_t>, size_t> m_read;
    int64_t m_readBytes = 0;
    bool m_readWhole = false; // m_read holds the whole file: nothing more is kept
    int64_t m_wholeAfter = 0; // bytes read before the whole file is taken
    size_t m_seed = 0;
    // Pieces kept serve reads without the file; the file is looked at again
    // after a little while all the same.
    qint64 m_checkedAt = 0;
    qint64 m_bytes = 0;
    int64_t m_records = 0;
    std::vector<Piece> m_pieces;
    Piece* m_last = nullptr;
    uint64_t m_clock = 0;
    QString m_error;
};

// Deletes the folder with everything in it, but only DataFolder and what lies
// below it; anything else, and every failure, is ignored silently.
void DeleteTrendFolder(const QString& path);
