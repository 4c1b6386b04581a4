// The start's finishing of the lists of trend files set aside that a cut
// store left: the time and the memory a large list costs before the window
// shows, whatever it holds.
#include "EndedPid.h"
#include "BenchSupport.h"
#include "TrendStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// 0: the 2.4 million lines of a few bytes each that a list in the field held
// (as many as 16 MiB holds, the most a list used has); 1: the largest list
// used, 16 MiB of plain names of decoded files, none of them there any longer.
QByteArray ListOf(int kind)
{
    QByteArray text;
    if (kind == 0) {
        constexpr int lineBytes = 7;
        constexpr int lines = (16 << 20) / lineBytes;
        text.reserve(lines * lineBytes);
        static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < lines; ++i) {
            const char line[] = { 'a', '/', digits[i % 62], digits[i / 62 % 62], digits[i / 3844 % 62],
                digits[i / 238328 % 62], '\n' };
            text.append(line, sizeof line);
        }
        return text;
    }
    text.reserve(16 << 20);
    for (int i = 0;; ++i) {
        const QByteArray line = "26/01/iv" + QByteArray::number(10000000 + i) + "_4400A-234567.Dat."
            + QByteArray::number(4000000 + i % 1000) + ".new\n";
        if (text.size() + line.size() > (16 << 20))
            return text;
        text += line;
    }
}

void BM_FinishAsideList(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!UseRunFolder(dir) || !QDir().mkpath(QDir(DataFolder).filePath("26/01"))) {
        state.SkipWithError("no run folder");
        return;
    }
    const QByteArray text = ListOf(int(state.range(0)));
    for (auto _ : state) {
        const QString list = QDir(DataFolder).filePath(QStringLiteral("ZD4400.%1.asides").arg(EndedPid()));
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            state.SkipWithError("list not written");
            return;
        }
        f.close();
        const bool restarts = RestartPeakRss();
        const double before = restarts ? PeakRssSinceMiB() : PeakRssMiB();
        QElapsedTimer clock;
        clock.start();
        QString error;
        TrendFinishFaults faults;
        const bool finished = FinishTrendPlacements(DatabasePath, error, &faults);
        const double seconds = clock.nsecsElapsed() / 1e9;
        // the field's lines name no file set aside: that list is told and kept
        if (!(state.range(0) == 0 ? !finished && faults.OnlyUnusableLists() : finished)) {
            state.SkipWithError(qPrintable(QStringLiteral("the list was not finished: ") + error));
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["ms"] = seconds * 1e3;
        state.counters["peak_growth_mib"] = (restarts ? PeakRssSinceMiB() : PeakRssMiB()) - before;
        state.counters["lines"] = double(text.count('\n'));
        state.counters["load1"] = LoadAverage();
        QFile::remove(list);
    }
}

} // namespace

BENCHMARK(BM_FinishAsideList)->Arg(0)->Arg(1)->Apply(UserWait);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
