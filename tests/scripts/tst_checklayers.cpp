// scripts/check-layers.sh on a copy of the project's CMake files with one
// include or link line added: every form the compiler or CMake accepts must
// be read, and what a lower layer may use must pass.
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kSource = QStringLiteral(ZORBIX_SOURCE_DIR);

struct Run
{
    int exitCode = -1;
    QString output;
};

Run checkLayers(const QString &root)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
                 { kSource + QStringLiteral("/scripts/check-layers.sh"), root });
    Run run;
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = script.exitCode();
    run.output = QString::fromUtf8(script.readAll());
    return run;
}

bool writeFile(const QString &path, const QByteArray &text, QIODevice::OpenMode mode)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(mode) && file.write(text) == text.size();
}

} // namespace

class tst_CheckLayers : public QObject
{
    Q_OBJECT

private slots:
    void theProjectPasses();
    void theFixturePasses();
    void addedLine_data();
    void addedLine();

private:
    // src/ of the project with its CMake files and a few headers to include.
    bool makeTree(const QString &root);
};

bool tst_CheckLayers::makeTree(const QString &root)
{
    const QDir source(kSource);
    QDirIterator it(kSource + QStringLiteral("/src"), { QStringLiteral("CMakeLists.txt") },
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = root + QLatin1Char('/') + source.relativeFilePath(from);
        QFile file(from);
        if (!file.open(QIODevice::ReadOnly) || !writeFile(to, file.readAll(), QIODevice::WriteOnly))
            return false;
    }
    for (const char *header :
         { "mainwindow/mainframe.h", "model/svgconfig.h", "output/hpglencoder.h",
           "geometry/flattening.h", "nesting/nestdialog.h", "common/tracing/tracer.h",
           "editing/tearlines.h", "platform/commport.h" }) {
        if (!writeFile(root + QStringLiteral("/src/") + QLatin1String(header), "#pragma once\n",
                       QIODevice::WriteOnly))
            return false;
    }
    return true;
}

void tst_CheckLayers::theProjectPasses()
{
    const Run run = checkLayers(kSource);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void tst_CheckLayers::theFixturePasses()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(makeTree(root.path()));
    const Run run = checkLayers(root.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void tst_CheckLayers::addedLine_data()
{
    QTest::addColumn<QString>("file"); // below the fixture's root
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("fault"); // the reason printed; empty: the line passes

    const QString output = QStringLiteral("src/output/hpglwriter.cpp");
    const QString outputCmake = QStringLiteral("src/output/CMakeLists.txt");
    const QString higher = QStringLiteral("higher layer");

    // Every form of one include of a higher layer.
    QTest::newRow("quoted") << output << QByteArray("#include \"mainwindow/mainframe.h\"")
                            << higher;
    QTest::newRow("angled") << output << QByteArray("#include <mainwindow/mainframe.h>") << higher;
    QTest::newRow("from the file's folder")
        << output << QByteArray("#include \"../mainwindow/mainframe.h\"") << higher;
    QTest::newRow("through another folder")
        << output << QByteArray("#include \"model/../mainwindow/mainframe.h\"") << higher;
    QTest::newRow("angled through another folder")
        << output << QByteArray("#include <geometry/../mainwindow/mainframe.h>") << higher;
    QTest::newRow("spaced") << output << QByteArray("  #  include\t\"mainwindow/mainframe.h\"")
                            << higher;
    QTest::newRow("in a header") << QStringLiteral("src/output/hpglwriter.h")
                                 << QByteArray("#include <mainwindow/mainframe.h>") << higher;

    // The other rules, each once.
    QTest::newRow("sibling") << QStringLiteral("src/dialogs/tracedialog.cpp")
                             << QByteArray("#include \"../nesting/nestdialog.h\"")
                             << QStringLiteral("sibling of the same layer");
    QTest::newRow("common beside common") << QStringLiteral("src/common/placement/packer.cpp")
                                          << QByteArray("#include \"../tracing/tracer.h\"")
                                          << QStringLiteral("common libraries use only platform");
    QTest::newRow("geometry") << QStringLiteral("src/geometry/offsets.cpp")
                              << QByteArray("#include <model/svgconfig.h>")
                              << QStringLiteral("geometry uses nothing of ours");
    QTest::newRow("model uses editing") << QStringLiteral("src/model/svgelement.cpp")
                                        << QByteArray("#include \"../editing/tearlines.h\"")
                                        << QStringLiteral("model must not use editing");

    // Links: the library's own command, in any case and over lines, and a
    // folder's command for a target that is not one of ours.
    QTest::newRow("link") << outputCmake
                          << QByteArray("target_link_libraries(zorbix_output PUBLIC "
                                        "zorbix_mainwindow)")
                          << higher;
    QTest::newRow("link over lines")
        << outputCmake
        << QByteArray("TARGET_LINK_LIBRARIES (\n  zorbix_output\n  PRIVATE # for a while\n"
                      "  $<LINK_ONLY:zorbix_nesting>)")
        << higher;
    QTest::newRow("link of another target")
        << outputCmake << QByteArray("target_link_libraries(${_helper} PRIVATE zorbix_canvas)")
        << higher;
    QTest::newRow("folder-wide link")
        << outputCmake << QByteArray("link_libraries(zorbix_shell)") << higher;
    QTest::newRow("link from geometry")
        << QStringLiteral("src/geometry/CMakeLists.txt")
        << QByteArray("target_link_libraries(zorbix_geometry PRIVATE zorbix_core)")
        << QStringLiteral("geometry uses nothing of ours");

    // What a lower layer may use.
    QTest::newRow("lower layer") << output << QByteArray("#include \"model/svgconfig.h\"")
                                 << QString();
    QTest::newRow("lower layer from the file's folder")
        << output << QByteArray("#include \"../geometry/flattening.h\"") << QString();
    QTest::newRow("own folder") << output << QByteArray("#include \"hpglencoder.h\"") << QString();
    QTest::newRow("system header") << output << QByteArray("#include <QString>") << QString();
    QTest::newRow("commented out")
        << output << QByteArray("// #include \"mainwindow/mainframe.h\"") << QString();
    QTest::newRow("common uses platform")
        << QStringLiteral("src/common/tracing/tracer.cpp")
        << QByteArray("#include \"platform/commport.h\"") << QString();
    QTest::newRow("link to a lower layer")
        << outputCmake << QByteArray("target_link_libraries(zorbix_output PRIVATE zorbix_core)")
        << QString();
}

void tst_CheckLayers::addedLine()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    QFETCH(QString, fault);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(makeTree(root.path()));
    const QString path = root.filePath(file);
    const QIODevice::OpenMode mode = QFile::exists(path) ? QIODevice::Append : QIODevice::WriteOnly;
    QVERIFY(writeFile(path, '\n' + line + '\n', mode));
    const Run run = checkLayers(root.path());
    if (fault.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        return;
    }
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    // The fault is named with its file and the line it starts on.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const int lineNumber = written.readAll().split('\n').indexOf(line.split('\n').first()) + 1;
    QVERIFY2(run.output.contains(file + QLatin1Char(':') + QString::number(lineNumber)
                                 + QLatin1Char(':')),
             qPrintable(run.output));
    QVERIFY2(run.output.contains(QLatin1Char('(') + fault + QLatin1Char(')')),
             qPrintable(run.output));
}

ZORBIX_TEST_MAIN(tst_CheckLayers)
#include "tst_checklayers.moc"
