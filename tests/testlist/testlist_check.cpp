// Reads the test list of a build tree as ctest gives it and fails when a
// test would run without the offscreen platform, the English texts or a
// time limit of its own: properties handed on wrongly reach no test, and
// nothing else shows it.
//
// Usage: zd_testlist_check <ctest> <build tree>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

// Runs ctest as a child process, parses the JSON it prints and walks each test's property list,
// gathering the environment and timeout before judging that test. Wrong usage exits with 2; a
// failed ctest run, unparsable output, an empty list or a faulty test exits with 1. Faults go to
// stderr, the closing totals to stdout.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zd_testlist_check <ctest> <build tree>\n");
        return 2;
    }
    QProcess ctest;
    ctest.start(args[1], { QStringLiteral("--test-dir"), args[2], QStringLiteral("--show-only=json-v1") });
    // waitForFinished is also false when the process could not start or runs past 120000 ms, two
    // minutes.
    if (!ctest.waitForFinished(120000) || ctest.exitStatus() != QProcess::NormalExit || ctest.exitCode() != 0) {
        std::fprintf(stderr, "ctest --show-only failed: %s\n", qPrintable(ctest.readAllStandardError()));
        return 1;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(ctest.readAllStandardOutput(), &error);
    if (doc.isNull()) {
        std::fprintf(stderr, "the test list is not JSON: %s\n", qPrintable(error.errorString()));
        return 1;
    }
    const QStringList wanted { QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("ZD4400_LANG=EN") };
    // A missing or non-array "tests" gives an empty array, which the last check turns into a
    // failure.
    const QJsonArray tests = doc.object().value(QStringLiteral("tests")).toArray();
    int wrong = 0;
    for (const QJsonValue& t : tests) {
        const QString name = t.toObject().value(QStringLiteral("name")).toString();
        QStringList environment;
        // Stays 0 without a TIMEOUT property, which counts as missing below.
        double timeout = 0;
        QStringList others;
        for (const QJsonValue& p : t.toObject().value(QStringLiteral("properties")).toArray()) {
            const QString key = p.toObject().value(QStringLiteral("name")).toString();
            const QJsonValue value = p.toObject().value(QStringLiteral("value"));
            if (key == QLatin1String("ENVIRONMENT")) {
                for (const QJsonValue& e : value.toArray())
                    environment << e.toString();
            } else if (key == QLatin1String("TIMEOUT")) {
                timeout = value.toDouble();
            }
        }
        QStringList missing;
        // Whole entries are compared, so the right variable with another value is missing too.
        for (const QString& w : wanted)
            if (!environment.contains(w))
                missing << w;
        if (timeout <= 0)
            missing << QStringLiteral("TIMEOUT");
        if (name.endsWith(QLatin1String("_NOT_BUILT")))
            missing << QStringLiteral("its program");
        if (!missing.isEmpty()) {
            // Every faulty test is counted but only 20 are described: 25 faults print 20 lines and
            // a total of 25.
            if (++wrong <= 20)
                std::fprintf(stderr, "%s: no %s (environment: %s)\n", qPrintable(name),
                    qPrintable(missing.join(QStringLiteral(", "))), qPrintable(environment.join(QLatin1Char(';'))));
        }
    }
    std::printf("%lld tests listed, %d without their environment or time limit\n", qlonglong(tests.size()), wrong);
    // An empty list has no wrong test and would otherwise pass.
    if (tests.isEmpty())
        return 1;
    return wrong == 0 ? 0 : 1;
}
