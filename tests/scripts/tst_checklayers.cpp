// scripts/check-layers.py on a small project made of the project's own CMake
// files, its layer table and one small source per folder, with a few lines
// added: before the build, the include lines as written; after a build, what
// the compiler read and what CMake linked and compiled. Every way of writing
// a use the rules refuse must fail, and what a lower layer may use must pass.
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString kSource = QStringLiteral(ZORBIX_SOURCE_DIR);
const QString kPython = QStringLiteral(ZORBIX_PYTHON);

struct Run
{
    int exitCode = -1;
    QString output;
};

Run runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    const bool ended = process.waitForFinished(240000);
    run.output = QString::fromUtf8(process.readAll());
    if (ended && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool copyFile(const QString &from, const QString &to)
{
    QFile file(from);
    return file.open(QIODevice::ReadOnly) && writeFile(to, file.readAll());
}

// Lines added to the end of a file of the fixture, taken out again when the
// row is over.
class AddedLines
{
public:
    AddedLines(const QString &path, const QByteArray &lines)
        : m_path(path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        m_before = file.readAll();
        file.close();
        m_added = writeFile(path, m_before + '\n' + lines + '\n');
    }
    ~AddedLines()
    {
        if (m_added)
            writeFile(m_path, m_before);
    }
    AddedLines(const AddedLines &) = delete;
    AddedLines &operator=(const AddedLines &) = delete;

    bool isAdded() const { return m_added; }
    // The number of the file's line that holds the added line at index.
    int lineNumber(int index) const { return m_before.count('\n') + 2 + index; }

private:
    QString m_path;
    QByteArray m_before;
    bool m_added = false;
};

// Whether one line of the output starts with place and names what and why.
bool reports(const QString &output, const QString &place, const QString &what, const QString &why)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) {
        return line.startsWith(place) && line.contains(what)
            && line.contains(QLatin1Char('(') + why + QLatin1Char(')'));
    });
}

// The test runs in parts, each its own CTest test on its own fixture ("k/n"
// in ZORBIX_TEST_PART): a build and a check per row take half a minute on a
// busy machine, and all of them in one test came near its time limit. The
// first part checks the lines as written, the others share the rows that
// build. Without a part everything runs.
struct Part
{
    int index = 0; // 0-based
    int count = 1;

    static Part fromEnvironment()
    {
        Part part;
        const QList<QByteArray> given = qgetenv("ZORBIX_TEST_PART").split('/');
        bool indexOk = false, countOk = false;
        const int index = given.value(0).toInt(&indexOk);
        const int count = given.value(1).toInt(&countOk);
        if (given.size() == 2 && indexOk && countOk && count > 0 && index >= 1 && index <= count) {
            part.index = index - 1;
            part.count = count;
        }
        return part;
    }
    bool checksAsWritten() const { return index == 0; }
    bool builds() const { return count == 1 || index > 0; }
    bool buildsRow(int row) const
    {
        return count == 1 || (index > 0 && row % (count - 1) == index - 1);
    }
};

} // namespace

class tst_CheckLayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theProjectPasses();
    void theFixturePasses();
    void asWritten_data();
    void asWritten();
    void asBuilt_data();
    void asBuilt();
    void throughAnIncludeFolder_data();
    void throughAnIncludeFolder();

private:
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    Run check(bool built) const;
    Run build() const;
    // Whether the next row that builds is one of this part's.
    bool nextBuildingRowIsMine() { return m_part.buildsRow(m_buildingRows++); }

    QTemporaryDir m_root;
    const Part m_part = Part::fromEnvironment();
    int m_buildingRows = 0;
};

void tst_CheckLayers::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The project's CMake files and its layer table.
    const QDir source(kSource);
    QStringList files { QStringLiteral("CMakeLists.txt"), QStringLiteral("CONTRIBUTING.md"),
                        QStringLiteral("tools/CMakeLists.txt") };
    for (const QString &folder : { QStringLiteral("src"), QStringLiteral("cmake") }) {
        QDirIterator it(source.filePath(folder), { QStringLiteral("CMakeLists.txt"), "*.cmake" },
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << source.relativeFilePath(it.next());
    }
    for (const QString &file : files)
        QVERIFY2(copyFile(source.filePath(file), path(file)), qPrintable(file));
    QVERIFY(writeFile(path(QStringLiteral("resources/services.ini")), QByteArray()));

    // A header and a source for each folder. No two headers are alike: the
    // compiler takes identical files under "#pragma once" for one.
    for (const char *name :
         { "platform/commport", "common/tracing/tracer", "common/placement/packer",
           "common/corvane/src/service/client", "geometry/flattening", "geometry/offsets",
           "model/svgconfig", "model/svgelement", "document/document", "editing/tearlines",
           "services/services", "output/hpglencoder", "output/hpglwriter", "canvas/canvas",
           "dialogs/tracedialog", "nesting/nestdialog", "mainwindow/mainframe", "shell/shell" }) {
        const QByteArray stem(name);
        QByteArray function = "fixture_" + stem;
        function.replace('/', '_');
        QVERIFY(writeFile(path("src/" + stem + ".h"), "#pragma once\n// " + stem + ".h\n"));
        QVERIFY(writeFile(path("src/" + stem + ".cpp"),
                          "#include \"" + stem + ".h\"\nint " + function + "() { return 0; }\n"));
    }
    QVERIFY(writeFile(path(QStringLiteral("src/app/main.cpp")), "int main() { return 0; }\n"));

    const Run configure = runCommand(
        QStringLiteral("cmake"),
        { QStringLiteral("-S"), m_root.path(), QStringLiteral("-B"), path(QStringLiteral("build")),
          QStringLiteral("-G"), QStringLiteral("Ninja"), QStringLiteral("-DZORBIX_BUILD_TESTS=OFF"),
          QStringLiteral("-DZORBIX_BUILD_BENCH=OFF") });
    QVERIFY2(configure.exitCode == 0, qPrintable(configure.output));
}

Run tst_CheckLayers::build() const
{
    return runCommand(QStringLiteral("cmake"),
                      { QStringLiteral("--build"), path(QStringLiteral("build")),
                        QStringLiteral("-j"), QStringLiteral("2") });
}

Run tst_CheckLayers::check(bool built) const
{
    QStringList arguments { kSource + QStringLiteral("/scripts/check-layers.py") };
    if (built)
        arguments << QStringLiteral("--build") << path(QStringLiteral("build"));
    return runCommand(kPython, arguments << m_root.path());
}

void tst_CheckLayers::theProjectPasses()
{
    if (!m_part.checksAsWritten())
        QSKIP("the first part checks the project");
    const Run run
        = runCommand(kPython, { kSource + QStringLiteral("/scripts/check-layers.py"), kSource });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void tst_CheckLayers::theFixturePasses()
{
    if (!m_part.builds())
        QSKIP("the parts that build check the fixture");
    const Run written = check(false);
    QVERIFY2(written.exitCode == 0, qPrintable(written.output));
    const Run built = build();
    QVERIFY2(built.exitCode == 0, qPrintable(built.output));
    const Run checked = check(true);
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));

    // A build that is not current is no ground to pass on.
    const AddedLines change(path(QStringLiteral("src/output/hpglwriter.cpp")), "// changed");
    QVERIFY(change.isAdded());
    const Run stale = check(true);
    QCOMPARE(stale.exitCode, 1);
    QVERIFY2(stale.output.contains(QLatin1String("build first")), qPrintable(stale.output));
}

void tst_CheckLayers::asWritten_data()
{
    if (!m_part.checksAsWritten())
        QSKIP("the first part checks the lines as written");
    QTest::addColumn<QString>("file"); // below the fixture's root
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("at"); // the added line the fault is reported at
    QTest::addColumn<QString>("fault"); // the reason printed; empty: the lines pass

    const QString output = QStringLiteral("src/output/hpglwriter.cpp");
    const QString higher = QStringLiteral("higher layer");

    // Every form of one include of a higher layer.
    QTest::newRow("quoted") << output << QByteArray("#include \"mainwindow/mainframe.h\"") << 0
                            << higher;
    QTest::newRow("angled") << output << QByteArray("#include <mainwindow/mainframe.h>") << 0
                            << higher;
    QTest::newRow("from the file's folder")
        << output << QByteArray("#include \"../mainwindow/mainframe.h\"") << 0 << higher;
    QTest::newRow("through another folder")
        << output << QByteArray("#include \"model/../mainwindow/mainframe.h\"") << 0 << higher;
    QTest::newRow("angled through another folder")
        << output << QByteArray("#include <geometry/../mainwindow/mainframe.h>") << 0 << higher;
    QTest::newRow("spaced") << output << QByteArray("  #  include\t\"mainwindow/mainframe.h\"") << 0
                            << higher;
    QTest::newRow("with an inline comment")
        << output << QByteArray("#include /* the frame */ \"mainwindow/mainframe.h\"") << 0
        << higher;
    QTest::newRow("over a comment's lines")
        << output << QByteArray("#include /* the\n frame */ \"mainwindow/mainframe.h\"") << 0
        << higher;
    QTest::newRow("continued") << output << QByteArray("#include \\\n\"mainwindow/mainframe.h\"")
                               << 0 << higher;
    QTest::newRow("after a continued line")
        << output << QByteArray("#define ZX_A \\\n 1\n#include \"mainwindow/mainframe.h\"") << 2
        << higher;
    QTest::newRow("in a header") << QStringLiteral("src/output/hpglwriter.h")
                                 << QByteArray("#include <mainwindow/mainframe.h>") << 0 << higher;
    // Only the build can tell what a macro names.
    QTest::newRow("through a macro")
        << output << QByteArray("#define ZX_FRAME \"mainwindow/mainframe.h\"\n#include ZX_FRAME")
        << 1 << QStringLiteral("an include through a macro: write the file's name");

    // The other rules, each once.
    QTest::newRow("sibling") << QStringLiteral("src/dialogs/tracedialog.cpp")
                             << QByteArray("#include \"../nesting/nestdialog.h\"") << 0
                             << QStringLiteral("sibling of the same layer");
    QTest::newRow("common beside common") << QStringLiteral("src/common/placement/packer.cpp")
                                          << QByteArray("#include \"../tracing/tracer.h\"") << 0
                                          << QStringLiteral("common libraries use only platform");
    QTest::newRow("geometry") << QStringLiteral("src/geometry/offsets.cpp")
                              << QByteArray("#include <model/svgconfig.h>") << 0
                              << QStringLiteral("geometry uses nothing of ours");
    QTest::newRow("model uses editing") << QStringLiteral("src/model/svgelement.cpp")
                                        << QByteArray("#include \"../editing/tearlines.h\"") << 0
                                        << QStringLiteral("model must not use editing");
    QTest::newRow("document uses editing") << QStringLiteral("src/document/document.cpp")
                                           << QByteArray("#include \"editing/tearlines.h\"") << 0
                                           << QStringLiteral("document must not use editing");

    // What a lower layer may use, and what is no include.
    QTest::newRow("lower layer") << output << QByteArray("#include \"model/svgconfig.h\"") << 0
                                 << QString();
    QTest::newRow("lower layer from the file's folder")
        << output << QByteArray("#include \"../geometry/flattening.h\"") << 0 << QString();
    QTest::newRow("own folder") << output << QByteArray("#include \"hpglencoder.h\"") << 0
                                << QString();
    QTest::newRow("system header") << output << QByteArray("#include <QString>") << 0 << QString();
    QTest::newRow("common uses platform")
        << QStringLiteral("src/common/tracing/tracer.cpp")
        << QByteArray("#include \"platform/commport.h\"") << 0 << QString();
    QTest::newRow("commented out")
        << output << QByteArray("// #include \"mainwindow/mainframe.h\"") << 0 << QString();
    QTest::newRow("in a block comment")
        << output << QByteArray("/*\n#include \"mainwindow/mainframe.h\"\n*/") << 0 << QString();
    QTest::newRow("in a comment continued")
        << output << QByteArray("// a comment \\\n#include \"mainwindow/mainframe.h\"") << 0
        << QString();
    QTest::newRow("in a raw string")
        << output
        << QByteArray("const char *zx_text = R\"(\n#include \"mainwindow/mainframe.h\"\n)\";") << 0
        << QString();
}

void tst_CheckLayers::asWritten()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, lines);
    QFETCH(int, at);
    QFETCH(QString, fault);

    const AddedLines added(path(file), lines);
    QVERIFY(added.isAdded());
    const Run run = check(false);
    if (fault.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        return;
    }
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    const QString place
        = file + QLatin1Char(':') + QString::number(added.lineNumber(at)) + QLatin1Char(':');
    QVERIFY2(reports(run.output, place, QStringLiteral("includes"), fault), qPrintable(run.output));
}

void tst_CheckLayers::asBuilt_data()
{
    QTest::addColumn<QString>("file"); // below the fixture's root
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("at"); // the added line the fault is reported at; -1: no line
    QTest::addColumn<QString>("place"); // the file the fault is reported in
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("fault"); // empty: the lines pass

    const QString output = QStringLiteral("src/output/hpglwriter.cpp");
    const QString outputCmake = QStringLiteral("src/output/CMakeLists.txt");
    const QString readsFrame = QStringLiteral("zorbix_output reads src/mainwindow/mainframe.h");
    const QString higher = QStringLiteral("higher layer");

    // An include of a higher layer, however it is written.
    QTest::newRow("quoted") << output << QByteArray("#include \"mainwindow/mainframe.h\"") << -1
                            << output << readsFrame << higher;
    QTest::newRow("from the file's folder")
        << output << QByteArray("#include \"../mainwindow/mainframe.h\"") << -1 << output
        << readsFrame << higher;
    QTest::newRow("with an inline comment")
        << output << QByteArray("#include /* the frame */ \"mainwindow/mainframe.h\"") << -1
        << output << readsFrame << higher;
    QTest::newRow("continued") << output << QByteArray("#include \\\n\"mainwindow/mainframe.h\"")
                               << -1 << output << readsFrame << higher;
    QTest::newRow("through a macro")
        << output << QByteArray("#define ZX_FRAME \"mainwindow/mainframe.h\"\n#include ZX_FRAME")
        << -1 << output << readsFrame << higher;
    QTest::newRow("in a header") << QStringLiteral("src/output/hpglwriter.h")
                                 << QByteArray("#include <mainwindow/mainframe.h>") << -1 << output
                                 << readsFrame << higher;

    // The other rules, each once.
    QTest::newRow("sibling") << QStringLiteral("src/dialogs/tracedialog.cpp")
                             << QByteArray("#include \"../nesting/nestdialog.h\"") << -1
                             << QStringLiteral("src/dialogs/tracedialog.cpp")
                             << QStringLiteral("zorbix_dialogs reads src/nesting/nestdialog.h")
                             << QStringLiteral("sibling of the same layer");
    QTest::newRow("common beside common")
        << QStringLiteral("src/common/placement/packer.cpp")
        << QByteArray("#include \"../tracing/tracer.h\"") << -1
        << QStringLiteral("src/common/placement/packer.cpp")
        << QStringLiteral("zorbix_placement reads src/common/tracing/tracer.h")
        << QStringLiteral("common libraries use only platform");
    QTest::newRow("geometry") << QStringLiteral("src/geometry/offsets.cpp")
                              << QByteArray("#include <model/svgconfig.h>") << -1
                              << QStringLiteral("src/geometry/offsets.cpp")
                              << QStringLiteral("zorbix_geometry reads src/model/svgconfig.h")
                              << QStringLiteral("geometry uses nothing of ours");
    QTest::newRow("model uses editing")
        << QStringLiteral("src/model/svgelement.cpp")
        << QByteArray("#include \"../editing/tearlines.h\"") << -1
        << QStringLiteral("src/model/svgelement.cpp")
        << QStringLiteral("zorbix_core reads src/editing/tearlines.h")
        << QStringLiteral("model must not use editing");
    QTest::newRow("document uses editing")
        << QStringLiteral("src/document/document.h")
        << QByteArray("#include \"editing/tearlines.h\"") << -1
        << QStringLiteral("src/document/document.cpp")
        << QStringLiteral("zorbix_core reads src/editing/tearlines.h")
        << QStringLiteral("document must not use editing");

    // Links, however CMake is told of them.
    QTest::newRow("link") << outputCmake
                          << QByteArray("target_link_libraries(zorbix_output PUBLIC "
                                        "zorbix_mainwindow)")
                          << -1 << outputCmake
                          << QStringLiteral("zorbix_output links zorbix_mainwindow") << higher;
    QTest::newRow("link over lines")
        << outputCmake
        << QByteArray("TARGET_LINK_LIBRARIES (\n  zorbix_output\n  PRIVATE # for a while\n"
                      "  $<LINK_ONLY:zorbix_nesting>)")
        << -1 << outputCmake << QStringLiteral("zorbix_output links zorbix_nesting") << higher;
    QTest::newRow("link through a variable")
        << outputCmake
        << QByteArray("set(_zx_frame zorbix_canvas)\n"
                      "target_link_libraries(zorbix_output PRIVATE ${_zx_frame})")
        << -1 << outputCmake << QStringLiteral("zorbix_output links zorbix_canvas") << higher;
    QTest::newRow("link of another target of the folder")
        << outputCmake
        << QByteArray("add_library(zx_helper STATIC hpglwriter.cpp)\n"
                      "target_link_libraries(zx_helper PRIVATE zorbix_canvas)")
        << -1 << outputCmake << QStringLiteral("zx_helper links zorbix_canvas") << higher;
    QTest::newRow("folder-wide link")
        << outputCmake
        << QByteArray("link_libraries(zorbix_shell)\nadd_library(zx_helper STATIC hpglwriter.cpp)")
        << -1 << outputCmake << QStringLiteral("zx_helper links zorbix_shell") << higher;
    QTest::newRow("link from geometry")
        << QStringLiteral("src/geometry/CMakeLists.txt")
        << QByteArray("target_link_libraries(zorbix_geometry PRIVATE zorbix_core)") << -1
        << QStringLiteral("src/geometry/CMakeLists.txt")
        << QStringLiteral("zorbix_geometry links zorbix_core")
        << QStringLiteral("geometry uses nothing of ours");

    // Sources of another folder, at the line that names them.
    QTest::newRow("folders of another library")
        << outputCmake << QByteArray("zorbix_add_library(output_extra DIRS ../mainwindow)") << 0
        << outputCmake
        << QStringLiteral("zorbix_output_extra compiles src/mainwindow/mainframe.cpp")
        << QStringLiteral("a source of another folder");
    QTest::newRow("a source of another folder")
        << outputCmake
        << QByteArray("target_sources(zorbix_output PRIVATE ../mainwindow/mainframe.cpp)") << 0
        << outputCmake << QStringLiteral("zorbix_output compiles src/mainwindow/mainframe.cpp")
        << QStringLiteral("a source of another folder");

    // What a lower layer may use.
    QTest::newRow("lower layer") << output << QByteArray("#include \"model/svgconfig.h\"") << -1
                                 << QString() << QString() << QString();
    QTest::newRow("link to a lower layer")
        << outputCmake << QByteArray("target_link_libraries(zorbix_output PRIVATE zorbix_geometry)")
        << -1 << QString() << QString() << QString();
}

void tst_CheckLayers::asBuilt()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, lines);
    QFETCH(int, at);
    QFETCH(QString, place);
    QFETCH(QString, what);
    QFETCH(QString, fault);
    if (!nextBuildingRowIsMine())
        QSKIP("another part builds this row");

    const AddedLines added(path(file), lines);
    QVERIFY(added.isAdded());
    const Run built = build();
    QVERIFY2(built.exitCode == 0, qPrintable(built.output));
    const Run run = check(true);
    if (fault.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        return;
    }
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    const QString where = place
        + (at < 0 ? QString() : QLatin1Char(':') + QString::number(added.lineNumber(at)))
        + QLatin1Char(':');
    QVERIFY2(reports(run.output, where, what, fault), qPrintable(run.output));
}

void tst_CheckLayers::throughAnIncludeFolder_data()
{
    QTest::addColumn<QByteArray>("folder"); // added to src/output/CMakeLists.txt
    QTest::addColumn<QByteArray>("include"); // added to src/output/hpglwriter.cpp
    QTest::addColumn<QString>("read"); // the file the compiler reads for it
    QTest::addColumn<QString>("fault"); // empty: the lines pass

    // An include written without its folder finds a header of another library
    // through an include folder CMake was told of.
    QTest::newRow("higher layer") << QByteArray(
        "target_include_directories(zorbix_output PRIVATE ../mainwindow)")
                                  << QByteArray("#include \"mainframe.h\"")
                                  << QStringLiteral("src/mainwindow/mainframe.h")
                                  << QStringLiteral("higher layer");
    QTest::newRow("higher layer through the source folder")
        << QByteArray("target_include_directories(zorbix_output\n"
                      "  PUBLIC \"${PROJECT_SOURCE_DIR}/src/nesting\")")
        << QByteArray("#include <nestdialog.h>") << QStringLiteral("src/nesting/nestdialog.h")
        << QStringLiteral("higher layer");
    QTest::newRow("lower layer") << QByteArray(
        "target_include_directories(zorbix_output PRIVATE ../model)")
                                 << QByteArray("#include \"svgconfig.h\"")
                                 << QStringLiteral("src/model/svgconfig.h") << QString();
}

void tst_CheckLayers::throughAnIncludeFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, include);
    QFETCH(QString, read);
    QFETCH(QString, fault);
    if (!nextBuildingRowIsMine())
        QSKIP("another part builds this row");

    const QString output = QStringLiteral("src/output/hpglwriter.cpp");
    const AddedLines addedFolder(path(QStringLiteral("src/output/CMakeLists.txt")), folder);
    const AddedLines addedInclude(path(output), include);
    QVERIFY(addedFolder.isAdded() && addedInclude.isAdded());

    // Before the build, at the include line.
    const Run written = check(false);
    if (fault.isEmpty()) {
        QVERIFY2(written.exitCode == 0, qPrintable(written.output));
    } else {
        QVERIFY2(written.exitCode == 1, qPrintable(written.output));
        const QString place = output + QLatin1Char(':')
            + QString::number(addedInclude.lineNumber(0)) + QLatin1Char(':');
        QVERIFY2(reports(written.output, place, QStringLiteral("includes"), fault),
                 qPrintable(written.output));
    }

    // After it, from what the compiler read.
    const Run built = build();
    QVERIFY2(built.exitCode == 0, qPrintable(built.output));
    const Run run = check(true);
    if (fault.isEmpty()) {
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        return;
    }
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    QVERIFY2(reports(run.output, output + QLatin1Char(':'),
                     QStringLiteral("zorbix_output reads ") + read, fault),
             qPrintable(run.output));
}

ZORBIX_TEST_MAIN(tst_CheckLayers)
#include "tst_checklayers.moc"
