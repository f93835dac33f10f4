#include "canvas/dialoglauncher.h"
#include "canvas/fakecanvashost.h"
#include "canvas/svgview.h"
#include "document/svgoverlapcheck.h"
#include "document/svgrendering.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using ZorbixTest::FakeCanvasHost;
using ZorbixTest::ScriptedPrompt;

namespace {

const QByteArray kDeclarationLine
    = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";

QByteArray svgOf(const QByteArray &content)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + content + "</svg>";
}

const QByteArray kRect = "<rect id=\"r\" x=\"30\" y=\"40\" width=\"100\" height=\"50\" "
                         "fill=\"#000000\" stroke=\"none\"/>";

// Records the cut dialog the canvas would open.
class RecordingLauncher : public DialogLauncher
{
public:
    int openPlotDialog(CSVGDocument &document, const QString &designName, QWidget *) override
    {
        documents.append(&document);
        names.append(designName);
        return 1;
    }
    int runSaveFile(const QString &svgText, const QImage &preview, QWidget *parent) override
    {
        cloudTexts.append(svgText);
        previews.append(preview);
        parents.append(parent);
        return 0;
    }
    QList<CSVGDocument *> documents;
    QStringList names;
    QStringList cloudTexts;
    QList<QImage> previews;
    QList<QWidget *> parents;
};

struct Fixture
{
    FakeCanvasHost host;
    std::unique_ptr<CSVGView> view;

    explicit Fixture(const QByteArray &svg = QByteArray())
    {
        view = std::make_unique<CSVGView>(&host);
        view->resize(400, 300);
        if (!svg.isEmpty())
            view->loadData(svg);
    }
    ~Fixture()
    {
        // Nothing of these views is meant for recovery.
        view->document().setModified(false);
    }
};

// Until the save thread wrote the file and the view heard of it.
bool saveEnded(const CSVGView &view)
{
    return QTest::qWaitFor([&view] { return !view.isSaving(); }, 20000);
}

// The debug lines logged while it lives, with the thread each came from.
class DebugLog
{
public:
    DebugLog()
    {
        s_log = this;
        m_previous = qInstallMessageHandler(&DebugLog::handle);
    }
    ~DebugLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    struct Line
    {
        QString text;
        bool fromWindowThread;
    };
    QList<Line> lines() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg || !s_log)
            return;
        const QMutexLocker lock(&s_log->m_mutex);
        s_log->m_lines.append(
            { text, QThread::currentThread() == QCoreApplication::instance()->thread() });
    }
    static DebugLog *s_log;
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QList<Line> m_lines;
};
DebugLog *DebugLog::s_log = nullptr;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_SvgViewSave : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZorbixTest::resetSettings(); }
    void saveReplacesTheFileAtomically();
    void saveIsWrittenOffTheWindowThread();
    void saveAsAsksForTheFile_data();
    void saveAsAsksForTheFile();
    void failedSaveWarnsAndKeepsModified();
    void printTurnsTheDesignFromTheOrigin();
    void printGoesToTheChosenPrinter();
    void plot_data();
    void plot();
    void withoutViewBox_data();
    void withoutViewBox();
    void saveToCloud_data();
    void saveToCloud();
};

void tst_SvgViewSave::saveReplacesTheFileAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.svg"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    ScriptedPrompt prompt;
    Fixture f(svgOf(kRect));
    f.view->setFilePath(path);
    f.view->document().setModified(true);

    QString name;
    QVERIFY(f.view->saveFile(name));
    QVERIFY(saveEnded(*f.view));
    QVERIFY(!f.view->document().isModified());
    QCOMPARE(prompt.messages.size(), 0);

    const QByteArray saved = readAll(path);
    QVERIFY2(saved.startsWith(kDeclarationLine + "<svg"), saved.left(120).constData());
    // Only the file itself is left in the folder: no temporary beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("a.svg") });

    // What was saved opens as the same design.
    Fixture reopened;
    reopened.view->openFile(path);
    CSVGElement *rect = reopened.view->document().getElementById(QStringLiteral("r"));
    QVERIFY(rect);
    QCOMPARE(rect->getAttribute(QStringLiteral("width")), QStringLiteral("100"));
}

void tst_SvgViewSave::saveIsWrittenOffTheWindowThread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.svg"));
    // A long value, as a picture's text is: the log gets its beginning only.
    const QByteArray longValue(1 << 20, 'Q');
    ScriptedPrompt prompt;
    Fixture f(svgOf("<image id=\"p\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" "
                    "xlink:href=\"data:image/png;base64,"
                    + longValue + "\"/>" + kRect));
    f.view->setFilePath(path);
    f.view->document().setModified(true);
    DebugLog log;

    QString name;
    QVERIFY(f.view->saveFile(name));
    // Saved only once the file is whole; the window goes on meanwhile.
    QVERIFY(f.view->isSaving());
    QVERIFY(f.view->hasUnsavedChanges());
    f.view->document()
        .getElementById(QStringLiteral("r"))
        ->setAttribute(QStringLiteral("width"), QStringLiteral("77"), true);
    f.view->document().setModified(true);
    QVERIFY(saveEnded(*f.view));

    const QByteArray saved = readAll(path);
    QVERIFY(saved.contains("base64," + longValue + '"'));
    // The edit made while the file was written is still to be saved.
    QVERIFY(saved.contains("width=\"100\""));
    QVERIFY(f.view->document().isModified());
    QCOMPARE(prompt.messages.size(), 0);

    QStringList saving;
    for (const DebugLog::Line &line : log.lines()) {
        QVERIFY2(line.text.size() < 1000, qPrintable(line.text.left(200)));
        if (line.text.contains(QDir::toNativeSeparators(path))) {
            saving << line.text;
            QVERIFY(!line.fromWindowThread);
        }
    }
    QCOMPARE(saving.size(), 1);
    QVERIFY2(saving.first().contains(QStringLiteral("<svg")), qPrintable(saving.first()));
}

void tst_SvgViewSave::saveAsAsksForTheFile_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("replace");
    QTest::newRow("a file chosen") << true << false << false;
    QTest::newRow("cancelled") << false << false << false;
    // Another design in that file is replaced only when the operator says so.
    QTest::newRow("an existing file, kept") << true << true << false;
    QTest::newRow("an existing file, replaced") << true << true << true;
}

void tst_SvgViewSave::saveAsAsksForTheFile()
{
    QFETCH(bool, choose);
    QFETCH(bool, exists);
    QFETCH(bool, replace);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.svg"));
    const QByteArray other = svgOf("<circle r=\"5\"/>");
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    ScriptedPrompt prompt;
    if (choose)
        prompt.fileNames.enqueue(path);
    prompt.confirmations.enqueue(replace);
    Fixture f(svgOf(kRect));
    f.view->document().setModified(true);

    // Without a file, saving asks for one.
    const bool saved = choose && (!exists || replace);
    QString name = QStringLiteral("unchanged");
    QCOMPARE(f.view->saveFile(name), saved);
    QVERIFY(saveEnded(*f.view));
    // A file not replaced is asked for again.
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::SaveFile), exists && !replace ? 2 : 1);
    QCOMPARE(prompt.messages.first().title, QStringLiteral("save as"));
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Confirm), exists ? 1 : 0);
    if (exists)
        QCOMPARE(prompt.messages.at(1).byDefault, UserPrompt::Answer::Cancel);
    QCOMPARE(name, saved ? QStringLiteral("b.svg") : QStringLiteral("unchanged"));
    QCOMPARE(f.view->filePath(), saved ? path : QString());
    QCOMPARE(QFile::exists(path), choose);
    QCOMPARE(f.view->document().isModified(), !saved);
    QFile file(path);
    if (exists && !replace) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), other);
    }
}

void tst_SvgViewSave::failedSaveWarnsAndKeepsModified()
{
    QTemporaryDir dir;
    // A missing folder fails for root as well (permissions would not).
    const QString path = dir.filePath(QStringLiteral("missing/a.svg"));
    ScriptedPrompt prompt;
    Fixture f(svgOf(kRect));
    f.view->setFilePath(path);
    f.view->document().setModified(false);

    QString name;
    QVERIFY(f.view->saveFile(name));
    QVERIFY(saveEnded(*f.view));
    QVERIFY(f.view->document().isModified());
    QVERIFY(f.view->hasUnsavedChanges());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QVERIFY2(prompt.messages.first().text.contains(QDir::toNativeSeparators(path)),
             qPrintable(prompt.messages.first().text));
    QVERIFY(!QFile::exists(path));
}

void tst_SvgViewSave::printTurnsTheDesignFromTheOrigin()
{
    ScriptedPrompt prompt;
    Fixture f(svgOf(kRect));
    QImage page(800, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        f.view->renderForPrint(painter, 254.0); // 10 pixels per millimetre
    }
    // The 100 x 50 mm piece, turned upright, from the page's corner.
    QRect inked;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128)
                inked |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(qAbs(inked.left()) <= 1 && qAbs(inked.top()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(inked.left()).arg(inked.top())));
    QVERIFY2(qAbs(inked.width() - 500) <= 2 && qAbs(inked.height() - 1000) <= 2,
             qPrintable(QStringLiteral("%1 x %2").arg(inked.width()).arg(inked.height())));
    // The document itself is not turned.
    CSVGElement *rect = f.view->document().getElementById(QStringLiteral("r"));
    QVERIFY(rect);
    QVERIFY(rect->getAttribute(QStringLiteral("transform")).isEmpty());
}

void tst_SvgViewSave::printGoesToTheChosenPrinter()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    ScriptedPrompt prompt;
    Fixture f(svgOf(kRect));

    f.view->print(); // cancelled: nothing printed
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::PrintSetup), 1);
    QVERIFY(!QFile::exists(pdf));

    prompt.printFiles.enqueue(pdf);
    f.view->print();
    QVERIFY(readAll(pdf).startsWith("%PDF"));

    // Overlapping pieces give no plot text (after the document's warning):
    // the printer is not started, no blank page comes out.
    const QString blank = dir.filePath(QStringLiteral("blank.pdf"));
    prompt.printFiles.enqueue(blank);
    Fixture overlapping(svgOf(kRect + "<rect x=\"50\" y=\"50\" width=\"100\" height=\"50\"/>"));
    overlapping.view->document().overlapCheck().checkNow(true);
    overlapping.view->print();
    QVERIFY(prompt.printFiles.isEmpty());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QVERIFY(!QFile::exists(blank));
}

void tst_SvgViewSave::plot_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("empty document")
        << svgOf(QByteArray()) << QStringLiteral("No pieces to cut!") << false;
    QTest::newRow("a design") << svgOf(kRect) << QString() << true;
    // The plot text keeps the gradient the hidden piece is filled with: a
    // definition, not a piece.
    QTest::newRow("a hidden piece only")
        << svgOf("<defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></defs>"
                 "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"url(#g)\" "
                 "style=\"display:none\"/>")
        << QStringLiteral("No pieces to cut!") << false;
    QTest::newRow("overlapping pieces")
        << svgOf(kRect + "<rect x=\"50\" y=\"50\" width=\"100\" height=\"50\"/>")
        << QStringLiteral("Some pieces has intersected!") << false;
}

void tst_SvgViewSave::plot()
{
    QFETCH(QByteArray, svg);
    QFETCH(QString, warning);
    QFETCH(bool, dialog);
    ScriptedPrompt prompt;
    RecordingLauncher launcher;
    DialogLauncher::Override installed(launcher);
    Fixture f(svg);
    f.view->setDocumentName(QStringLiteral("New File3"));

    f.view->plot();
    QStringList warnings;
    for (const auto &message : qAsConst(prompt.messages))
        warnings << message.text;
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList { warning });
    if (dialog) {
        QCOMPARE(launcher.documents, QList<CSVGDocument *> { &f.view->document() });
        QCOMPARE(launcher.names, QStringList { QStringLiteral("New File3") });
    } else {
        QVERIFY(launcher.documents.isEmpty());
    }
}

void tst_SvgViewSave::withoutViewBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "<svg><rect/></svg>"
                          << "<svg><rect/></svg>";
    QTest::newRow("root") << "<svg width=\"20\" viewBox=\"0 0 20 10\"><rect/></svg>"
                          << "<svg width=\"20\" ><rect/></svg>";
    // One line holding two of them: each match ends at its own closing quote.
    QTest::newRow("two on one line")
        << "<svg viewBox=\"0 0 20 10\" id=\"a\"><symbol viewBox=\"1 1 2 2\" id=\"b\"/><rect/></svg>"
        << "<svg  id=\"a\"><symbol  id=\"b\"/><rect/></svg>";
    QTest::newRow("empty value") << "<svg viewBox=\"\" x=\"1\"/>"
                                 << "<svg  x=\"1\"/>";
}

void tst_SvgViewSave::withoutViewBox()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CSVGView::withoutViewBox(text), expected);
}

void tst_SvgViewSave::saveToCloud_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("unsaved edits") << true;
    QTest::newRow("saved") << false;
}

void tst_SvgViewSave::saveToCloud()
{
    QFETCH(bool, modified);
    ScriptedPrompt prompt;
    RecordingLauncher launcher;
    DialogLauncher::Override installed(launcher);
    Fixture f("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" height=\"200mm\" "
              "viewBox=\"0 0 40 20\">"
              + kRect + "</svg>");
    f.view->document().setModified(modified);

    f.view->saveToCloud();
    QCOMPARE(launcher.cloudTexts.size(), 1);
    QCOMPARE(launcher.parents.first(), f.view.get());
    QCOMPARE(f.view->document().isModified(), modified);
    QCOMPARE(prompt.messages.size(), 0);

    // The dialog gets the document text as exported, viewBox and all.
    const QString text = launcher.cloudTexts.first();
    QString exported;
    SvgWriter::exportSvgDocument(f.view->document(), exported, CSVGRect(), -1, 0.0, -1, -1, false);
    QCOMPARE(text, exported);
    QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" "
                                           "standalone=\"no\"?><svg")));
    QVERIFY2(text.contains(QStringLiteral("viewBox=\"")), qPrintable(text));

    // The preview is drawn from the text without it.
    const QImage preview = launcher.previews.first();
    QCOMPARE(preview.size(), QSize(300, 300));
    int pieces = 0;
    const QImage expected = renderSvgPreview(pieces, CSVGView::withoutViewBox(text), 300, 300,
                                             QRectF(), 0, 0, 0.0, QRectF());
    QCOMPARE(preview, expected);
    QCOMPARE(pieces, 1);
}

ZORBIX_TEST_MAIN(tst_SvgViewSave)
#include "tst_svgviewsave.moc"
