#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace {

// The files that building the target writes, relative to the build folder, from the
// commands Ninja would run for it.
QSet<QString> outputsOf(const QString& target)
{
    QProcess ninja;
    ninja.setWorkingDirectory(QStringLiteral(BUILD_DIR));
    ninja.start(QStringLiteral(MAKE_PROGRAM), {QStringLiteral("-t"), QStringLiteral("commands"), target});
    if (!ninja.waitForFinished(60000) || ninja.exitCode() != 0)
        return {};
    QSet<QString> outputs;
    const QRegularExpression output(QStringLiteral(" -o (\\S+)"));
    const QString commands = QString::fromLocal8Bit(ninja.readAllStandardOutput());
    for (auto match = output.globalMatch(commands); match.hasNext();)
        outputs.insert(match.next().captured(1));
    return outputs;
}

}  // namespace

// scripts/run builds ovik_app: everything Main loads from bin/ and the simulated stage it
// starts, and not one test.
TEST(ApplicationTarget, BuildsWhatMainLoadsAndNoTest)
{
    if (!QStringLiteral(GENERATOR).contains(QStringLiteral("Ninja")))
        GTEST_SKIP() << "reads Ninja's build plan";
    const QSet<QString> outputs = outputsOf(QStringLiteral("ovik_app"));
    ASSERT_FALSE(outputs.isEmpty()) << "no target ovik_app";

    QStringList needed = {QStringLiteral("bin/Main"), QStringLiteral("bin/StageSimulator")};
    const QDir build(QStringLiteral(BUILD_DIR));
    const QStringList loaded = {QStringLiteral("*.dev"), QStringLiteral("*.feature"), QStringLiteral("*.dll"),
                                QStringLiteral("*.tqcam"), QStringLiteral("*.so")};
    for (QDirIterator file(build.filePath(QStringLiteral("bin")), loaded, QDir::Files, QDirIterator::Subdirectories);
         file.hasNext();) {
        const QString path = build.relativeFilePath(file.next());
        // Shared libraries in bin/ come with what links them; Designer's plug-in is not Main's.
        if (!path.startsWith(QStringLiteral("bin/plugins/")) && !path.startsWith(QStringLiteral("bin/lib")))
            needed.append(path);
    }
    EXPECT_GT(needed.size(), 10);
    for (const QString& path : needed)
        EXPECT_TRUE(outputs.contains(path)) << path.toStdString() << " is not built for Main";
    for (const QString& path : outputs) {
        EXPECT_FALSE(path.startsWith(QStringLiteral("tests/")) || path.startsWith(QStringLiteral("bench/"))
                     || path.endsWith(QStringLiteral("Screenshot")))
            << path.toStdString() << " is built for Main";
    }
}
