// Large pictures on the canvas and in the tracing dialog, on the offscreen
// platform, in a 1920 x 1080 view. Each case runs in a process of its own,
// so that its peak memory is its own.
//
//   bench_pictures            every case at every size
//   bench_pictures trace MP   the tracing command on a photo of MP million pixels
//   bench_pictures insert SIDE  a SIDE x SIDE JPEG file put in by Insert
//   bench_pictures drop SIDE    the same picture dropped on the canvas
//   bench_pictures save MB      Save of a design holding a JPEG of about MB megabytes
//   bench_pictures close MB     the view of such a design closed with the picture unsaved
//   bench_pictures text MB      the writer on a picture's text of MB megabytes
//   bench_pictures letters N    the text dialog's text of N letters made into outlines
//
// Tracing (Image Contour's road, the dialog of the vector engine): "before
// show" is the GUI thread's CPU time from the command until the dialog's
// window shows, "before paint" until it is first painted; "read" the wall time until the dialog has
// read the picture and found its marked sheet, "read stall" the longest the GUI thread did not
// answer meanwhile; "trace" and "trace stall" the same for Start on the
// whole picture (straightening and tracing, without background removal);
// "traced" is 1 when that found outlines.
//
// Insert and drop: "placed" is the GUI thread's CPU time from the command
// until the picture is in the design (target: 100 ms), "placed stall" the
// longest the GUI thread did not answer meanwhile; "first paint" the CPU time
// of the repaint that follows ("empty paint": the same repaint before, for
// scale); "drawn" the wall time until the picture shows, "drawn stall" the
// longest the GUI thread did not answer meanwhile.
//
// Save and close: "save" and "close" are the GUI thread's CPU time from the
// command until the design is on disk (target: 100 ms), "stall" the longest
// it did not answer meanwhile, "wall" the wall time until the file is whole.
//
// Figures are the best of the runs of a case (the machine is shared); the
// table shows the growth between sizes.

#include "answeringprompt.h"
#include "canvas/canvashost.h"
#include "canvas/designwrites.h"
#include "canvas/dialoglauncher.h"
#include "canvas/svgview.h"
#include "dialogs/designdialoglauncher.h"
#include "dialogs/phototracedialog.h"
#include "document/svgcopypaste.h"
#include "editing/insertimage.h"
#include "editing/plaintextsnapshot.h"
#include "editing/textplacement.h"
#include "editing/undoentry.h"
#include "growthtable.h"
#include "model/svgelementimage.h"
#include "model/svgrect.h"
#include "services/svgapplication.h"
#include "runfolder.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <time.h>

namespace {

class BenchHost : public CanvasHost
{
public:
    QRectF pageRect() const override { return QRectF(0, 0, 3200, 1700); }
    void updateActions() override
    {
        if (actionsUpdated)
            actionsUpdated();
    }
    void updateSizeFields(double, double) override { }
    void showPosition(const QPointF &) override { }
    void updateTabTitle(CSVGView *) override
    {
        if (tabTitleUpdated)
            tabTitleUpdated();
    }
    bool confirmCloseView(CSVGView *) override { return true; }
    void openSvgFile(const QString &) override { }
    QWidget *dialogParent() const override { return nullptr; }

    // What a save's end and a picture put in tell the window, for the
    // bench to hear.
    std::function<void()> tabTitleUpdated;
    std::function<void()> actionsUpdated;
};

// Chooses the given picture in the tracing command's file dialog.
class ChoosingPrompt : public AnsweringPrompt
{
public:
    QString picture;
    QStringList openFileNames(const QString &, const QString &, const QString &) override
    {
        return { picture };
    }
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest time the event loop did not turn while it ran: a 1 ms timer
// that notes the gaps between its ticks.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

int peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return int(line.mid(6).trimmed().split(' ').first().toLongLong() / 1024);
    return -1;
}

void figure(const QString &row, double value)
{
    QTextStream(stdout) << "FIGURE " << row << '=' << QString::number(value, 'f', 2) << Qt::endl;
}

// A photo as a phone takes it: a light sheet at an angle on a mottled
// ground, a dark shape on it, noise everywhere (which the JPEG keeps).
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(110, 105, 100));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPolygonF sheet(
            { QPointF(0.14 * width, 0.12 * height), QPointF(0.11 * width, 0.88 * height),
              QPointF(0.9 * width, 0.91 * height), QPointF(0.84 * width, 0.08 * height) });
        painter.setBrush(QColor(235, 235, 230));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(sheet);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(0.45 * width, 0.5 * height), 0.18 * width, 0.2 * height);
        painter.setBrush(QColor(235, 235, 230));
        painter.drawEllipse(QPointF(0.45 * width, 0.5 * height), 0.08 * width, 0.08 * height);
    }
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    // 300 dpi, as a scanner or a camera app states it.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

int traceCase(int megapixels)
{
    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 4 / 3)));
    const int height = width * 3 / 4;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    if (!photo(width, height).save(path, "JPG")) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return 1;
    }

    BenchHost host;
    CSVGView view(&host);
    view.resize(1920, 1080);
    view.show();
    QCoreApplication::processEvents();
    ChoosingPrompt prompt;
    prompt.picture = path;
    UserPrompt::Override promptInUse(prompt);
    DesignDialogLauncher launcher;
    DialogLauncher::Override launcherInUse(launcher);

    double commandStart = 0;
    StallMeter stalls;
    QElapsedTimer clock;
    // Runs inside the dialog's own event loop, once its window shows.
    struct Watcher : QObject
    {
        std::function<void(ImagePerspectiveDialog *)> shown;
        std::function<void()> painted;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                if (auto *dialog = qobject_cast<ImagePerspectiveDialog *>(object))
                    shown(dialog);
            if (event->type() == QEvent::Paint && painted
                && qobject_cast<ImagePerspectiveDialog *>(object))
                std::exchange(painted, nullptr)();
            return false;
        }
    } watcher;
    watcher.painted = [&] { figure(QStringLiteral("before paint"), threadCpuMs() - commandStart); };
    watcher.shown = [&](ImagePerspectiveDialog *dialog) {
        figure(QStringLiteral("before show"), threadCpuMs() - commandStart);
        clock.start();
        stalls.start();
        QObject::connect(dialog, &ImagePerspectiveDialog::pictureReady, dialog, [&, dialog] {
            figure(QStringLiteral("read"), double(clock.elapsed()));
            figure(QStringLiteral("read stall"), double(stalls.stop()));
            // After the run the show asked for (it finds no image server):
            // Start once the dialog waits for the operator again.
            auto *idle = new QTimer(dialog);
            idle->setInterval(10);
            QObject::connect(idle, &QTimer::timeout, dialog, [&, dialog, idle] {
                auto *start = dialog->findChild<QToolButton *>(QStringLiteral("buttonStart"));
                if (!start->isEnabled())
                    return;
                idle->stop();
                dialog->findChild<QCheckBox *>(QStringLiteral("cbRemoveBG"))->setChecked(false);
                auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
                clock.restart();
                stalls.start();
                start->click();
                figure(QStringLiteral("trace"), double(clock.elapsed()));
                figure(QStringLiteral("trace stall"), double(stalls.stop()));
                figure(QStringLiteral("traced"), ok->isEnabled() ? 1 : 0);
                dialog->reject();
            });
            idle->start();
        });
    };
    qApp->installEventFilter(&watcher);
    commandStart = threadCpuMs();
    view.vectorEngine();
    qApp->removeEventFilter(&watcher);
    figure(QStringLiteral("peak MB"), peakMegabytes());
    return 0;
}

// The last piece of the design when it is a picture.
CSVGElementImage *lastPicture(CSVGView &view)
{
    CSVGElement *root = view.document().getRootElement();
    return root && root->childCount() > 0
        ? qobject_cast<CSVGElementImage *>(root->child(root->childCount() - 1))
        : nullptr;
}

// Runs the event loop until done() holds, sleeping between checks so that
// the waiting itself costs the window's thread next to nothing.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
}

// A SIDE x SIDE JPEG put on the canvas by Insert (from its file) or by a drop
// (as base64 text). "placed" is the window's thread's CPU time from the
// command until the picture is in the design, "placed stall" the longest it
// did not answer meanwhile, "placed wall" the wall time.
int placeCase(const QString &road, int side)
{
    // At the highest quality, as a camera's largest pictures are: the file
    // and its text are as long as they get.
    QByteArray jpeg;
    {
        const QImage picture = photo(side, side);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 100);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return 1;
    }
    QTextStream(stdout) << "FILE MB=" << QString::number(jpeg.size() / 1e6, 'f', 1) << Qt::endl;

    BenchHost host;
    CSVGView view(&host);
    view.resize(1920, 1080);
    view.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    view.viewport()->repaint();
    // For scale: a paint of the empty view after a change of everything.
    view.document().emitChanged();
    double start = threadCpuMs();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    figure(QStringLiteral("empty paint"), threadCpuMs() - start);

    QMimeData data;
    data.setData(QStringLiteral("textjpg"), jpeg.toBase64());
    jpeg.clear();
    const QPoint at(960, 540);

    const auto command = [&] {
        if (road == QLatin1String("insert")) {
            view.insertImageFile(path);
            return;
        }
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &dropped);
    };
    // The window's time: the command and the picture put in, waited for
    // without a timer of the bench's own (its ticks would count too).
    {
        QEventLoop placed;
        // One picture: the actions are updated once it is in.
        host.actionsUpdated = [&] { placed.quit(); };
        start = threadCpuMs();
        command();
        // The canvas is busy while the picture is made ready.
        if (view.viewport()->cursor().shape() == Qt::BusyCursor)
            placed.exec();
        figure(QStringLiteral("placed"), threadCpuMs() - start);
        host.actionsUpdated = nullptr;
        if (!lastPicture(view))
            return 1;
        UndoEntry::undo(view.document());
        QCoreApplication::processEvents();
        while (view.isDrawingPending()) {
            QCoreApplication::processEvents();
            view.viewport()->repaint();
        }
    }

    // Once more, with the window watched and the wall clock.
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    stalls.start();
    command();
    waitUntil([&] { return lastPicture(view) != nullptr; }, 300000);
    figure(QStringLiteral("placed stall"), double(stalls.stop()));
    figure(QStringLiteral("placed wall"), double(clock.elapsed()));

    clock.restart();
    start = threadCpuMs();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    figure(QStringLiteral("first paint"), threadCpuMs() - start);

    CSVGElementImage *image = lastPicture(view);
    stalls.start();
    while (image && !image->imageIfDecoded() && clock.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (view.isDrawingPending() && clock.elapsed() < 300000) {
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
    figure(QStringLiteral("drawn"), double(clock.elapsed()));
    figure(QStringLiteral("drawn stall"), double(stalls.stop()));
    figure(QStringLiteral("peak MB"), peakMegabytes());
    return image ? 0 : 1;
}

// A SIDE x SIDE JPEG at the highest quality in a file of the folder, its
// size printed; empty when it could not be written.
QString writeJpeg(const QTemporaryDir &folder, int side)
{
    QByteArray jpeg;
    {
        const QImage picture = photo(side, side);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 100);
    }
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return QString();
    QTextStream(stdout) << "FILE MB=" << QString::number(jpeg.size() / 1e6, 'f', 1) << Qt::endl;
    return path;
}

// The side of a square photo whose JPEG at the highest quality takes about
// that many megabytes (0.62 bytes a pixel).
int sideForMegabytes(int megabytes)
{
    return int(std::lround(std::sqrt(megabytes * 1e6 / 0.624) / 100.0)) * 100;
}

// A design holding a SIDE x SIDE JPEG, saved to a file ("save") or closed
// with the picture not yet saved ("close": the view goes, as when the
// program quits, and its autosave keeps the design). "<case>" is the window's
// thread's CPU time from the command until the design is on disk, "<case>
// stall" the longest it did not answer meanwhile, "<case> wall" the wall
// time until the file is written whole.
int writeCase(const QString &road, int side)
{
    QTemporaryDir folder;
    const QString path = writeJpeg(folder, side);
    if (path.isEmpty())
        return 1;

    BenchHost host;
    auto view = std::make_unique<CSVGView>(&host);
    view->resize(1920, 1080);
    view->show();
    view->insertImageFile(path);
    waitUntil([&] { return lastPicture(*view) != nullptr; }, 300000);
    if (!lastPicture(*view))
        return 1;
    QCoreApplication::processEvents();
    view->document().setModified(true);

    QString written;
    if (road == QLatin1String("save")) {
        written = folder.filePath(QStringLiteral("design.svg"));
        view->setFilePath(written);
    } else {
        view->setDocumentName(QStringLiteral("design"));
        written = QDir(CSVGView::autosaveFolder()).filePath(QStringLiteral("design"));
    }
    const auto onDisk = [&] {
        return QFileInfo(written).size() > side && !QFile::exists(written + QStringLiteral("temp"));
    };

    StallMeter stalls;
    QElapsedTimer clock;
    if (road == QLatin1String("save")) {
        // The window's time: the command and the report of its end, waited
        // for without a timer of the bench's own.
        QEventLoop ended;
        host.tabTitleUpdated = [&] {
            if (!view->isSaving())
                ended.quit();
        };
        const double start = threadCpuMs();
        QString name;
        view->saveFile(name);
        if (view->isSaving())
            ended.exec();
        figure(road, threadCpuMs() - start);
        host.tabTitleUpdated = nullptr;
        if (!onDisk())
            return 1;
        // Once more, with the window watched and the wall clock.
        QFile::remove(written);
        view->document().setModified(true);
        clock.start();
        stalls.start();
        view->saveFile(name);
        waitUntil([&] { return !view->isSaving(); }, 300000);
    } else {
        clock.start();
        stalls.start();
        const double start = threadCpuMs();
        view.reset();
        figure(road, threadCpuMs() - start);
        waitUntil(onDisk, 300000);
    }
    figure(road + QStringLiteral(" stall"), double(stalls.stop()));
    figure(road + QStringLiteral(" wall"), double(clock.elapsed()));
    DesignWrites::waitForAll();
    figure(QStringLiteral("peak MB"), peakMegabytes());
    return onDisk() ? 0 : 1;
}

// The writer on a picture's long value: a design holding one picture whose
// base64 text is MB megabytes. "write UTF-8" and "write text" are the
// elements written by CSVGXmlNodes::write as UTF-8 and as a QString, "read"
// the text read back, "save text" all a save or an autosave makes of its
// snapshot (CSVGPlainTextSnapshot::takeUtf8). Each is the thread's CPU time;
// the rate in MB/s of the text follows each.
int textCase(int megabytes)
{
    QString href = QStringLiteral("data:image/jpeg;base64,");
    {
        QByteArray bytes(megabytes * 750000, Qt::Uninitialized);
        QRandomGenerator random(11);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        href += QLatin1String(bytes.toBase64());
    }
    CSVGDocument document;
    InsertImage::insertImage(document, href, QRectF(0, 0, 100, 100));
    href.clear();
    CSVGElement *root = document.getRootElement();
    const auto rated = [&](const QString &row, double ms, qint64 bytes) {
        figure(row, ms);
        figure(row + QStringLiteral(" MB/s"), ms > 0 ? bytes / 1e3 / ms : 0.0);
    };

    QByteArray utf8;
    double start = threadCpuMs();
    root->writeXmlUtf8(utf8, 0, CSVGRect());
    rated(QStringLiteral("write UTF-8"), threadCpuMs() - start, utf8.size());
    {
        QByteArray again;
        again.reserve(utf8.size() + 16);
        std::memset(again.data(), 1, utf8.size() + 16);
        start = threadCpuMs();
        root->writeXmlUtf8(again, 0, CSVGRect());
        rated(QStringLiteral("write UTF-8 warm"), threadCpuMs() - start, utf8.size());
    }

    QString text;
    start = threadCpuMs();
    root->writeXml(text, 0, CSVGRect());
    rated(QStringLiteral("write text"), threadCpuMs() - start, utf8.size());
    text.clear();

    start = threadCpuMs();
    {
        CSVGDocument read;
        read.loadFromUtf8(utf8, false, false);
    }
    rated(QStringLiteral("read"), threadCpuMs() - start, utf8.size());

    CSVGPlainTextSnapshot snapshot(document);
    start = threadCpuMs();
    const QByteArray saved = snapshot.takeUtf8();
    rated(QStringLiteral("save text"), threadCpuMs() - start, saved.size());

    // As a save writes it: to its file as it is made.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("design.svg")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    CSVGPlainTextSnapshot again(document);
    start = threadCpuMs();
    const bool written = again.writeUtf8(file);
    file.close();
    rated(QStringLiteral("save file"), threadCpuMs() - start, file.size());
    figure(QStringLiteral("peak MB"), peakMegabytes());
    return written && file.size() == saved.size() && saved.size() > utf8.size() ? 0 : 1;
}

// The text dialog's text of that many letters made into outlines. "placed"
// is the window's thread's processor time from the dialog's call until the
// outlines are in the design (made off the window's thread meanwhile),
// waited for without a timer of the bench's own, and "placed wall" its wall
// time; "all on window" is the same work done wholly on the window's thread,
// as it was done before; "outlines" is their making alone on a thread.
int lettersCase(int letters)
{
    const QString sentence = QStringLiteral("Door panel 12 left, hood: ");
    QString text;
    while (text.size() < letters)
        text += sentence;
    text.truncate(letters);
    QFont font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, 20);
    font.setPointSize(56);
    QTextCharFormat format;
    format.setFont(font);

    BenchHost host;
    CSVGView view(&host);
    view.resize(1920, 1080);
    view.show();
    QCoreApplication::processEvents();
    {
        QEventLoop placed;
        // The actions are also updated as the canvas closes for the text.
        host.actionsUpdated = [&] {
            if (!view.isBusy())
                placed.quit();
        };
        QElapsedTimer wall;
        wall.start();
        const double start = threadCpuMs();
        view.placeTextWhenReady(text, format, QPointF(0, 20));
        placed.exec();
        figure(QStringLiteral("placed"), threadCpuMs() - start);
        figure(QStringLiteral("placed wall"), double(wall.elapsed()));
        host.actionsUpdated = nullptr;
    }
    const int pieces = view.document().getRootElement()->childCount();

    CSVGView other(&host);
    double start = threadCpuMs();
    TextPlacement::createTextElements(other.document(), text, format, 0, 20);
    figure(QStringLiteral("all on window"), threadCpuMs() - start);

    start = threadCpuMs();
    const std::unique_ptr<CSVGDocument> outlines
        = TextPlacement::outlinesOf(text, format, 0, 20, 0, QThread::currentThread());
    figure(QStringLiteral("outlines"), threadCpuMs() - start);
    figure(QStringLiteral("pieces"), double(pieces));
    return pieces == other.document().getRootElement()->childCount() ? 0 : 1;
}

// Runs one case in a child process, runs times; its times go into table
// under tableSize, its peak memory (the largest of the runs) into peaks.
void runCase(const QString &kind, int size, int tableSize, int runs, GrowthTable &table,
             QStringList &peaks)
{
    double peak = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { kind, QString::number(size) });
        if (!child.waitForFinished(900000)) {
            child.kill();
            child.waitForFinished();
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("FIGURE "))
                continue;
            const QList<QByteArray> parts = line.mid(7).split('=');
            if (parts.size() != 2)
                continue;
            if (parts[0] == "peak MB")
                peak = std::max(peak, parts[1].toDouble());
            else
                table.add(QString::fromUtf8(parts[0]), tableSize, parts[1].toDouble());
        }
    }
    peaks << QStringLiteral("%1 %2: %3 MB").arg(kind).arg(size).arg(peak);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RunFolder home;
    home.withoutServices();
    SVGApplication app(argc, argv);
    QSettings().setValue(QStringLiteral("hpgl/AutoSaveInterval"), 24 * 3600);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("trace"))
        return traceCase(std::max(1, args.at(2).toInt()));
    if (args.size() == 3
        && (args.at(1) == QLatin1String("insert") || args.at(1) == QLatin1String("drop")))
        return placeCase(args.at(1), std::max(16, args.at(2).toInt()));
    if (args.size() == 3 && args.at(1) == QLatin1String("letters"))
        return lettersCase(std::max(1, args.at(2).toInt()));
    if (args.size() == 3 && args.at(1) == QLatin1String("text"))
        return textCase(std::max(1, args.at(2).toInt()));
    if (args.size() == 3
        && (args.at(1) == QLatin1String("save") || args.at(1) == QLatin1String("close")))
        return writeCase(args.at(1), sideForMegabytes(std::max(1, args.at(2).toInt())));
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_pictures [trace MEGAPIXELS | insert SIDE | drop SIDE "
                               "| save MB | close MB | text MB | letters N]\n";
        return 2;
    }

    // Sizes in million pixels: photos of 3, 12 and 48 MP; square pictures of
    // 3000, 6000 and 12000 pixels a side (9, 36 and 144 MP).
    constexpr int runs = 3;
    QStringList peaks;
    GrowthTable trace(QStringLiteral("tracing (million pixels)"), 22);
    for (int mp : { 3, 12, 48 })
        runCase(QStringLiteral("trace"), mp, mp, runs, trace, peaks);
    GrowthTable insert(QStringLiteral("insert (million pixels)"), 22);
    GrowthTable drop(QStringLiteral("drop (million pixels)"), 22);
    for (int side : { 3000, 6000, 12000 }) {
        runCase(QStringLiteral("insert"), side, side / 1000 * side / 1000, runs, insert, peaks);
        runCase(QStringLiteral("drop"), side, side / 1000 * side / 1000, runs, drop, peaks);
    }
    // Pictures of 42 and 131 MB as files.
    GrowthTable writes(QStringLiteral("save and close (picture MB)"), 22);
    for (int megabytes : { 42, 131 }) {
        runCase(QStringLiteral("save"), megabytes, megabytes, runs, writes, peaks);
        runCase(QStringLiteral("close"), megabytes, megabytes, runs, writes, peaks);
    }
    GrowthTable letters(QStringLiteral("text dialog (letters)"), 22);
    for (int count : { 1000, 10000 })
        runCase(QStringLiteral("letters"), count, count, runs, letters, peaks);
    writes.setTarget(QStringLiteral("save"), 100.0);
    writes.setTarget(QStringLiteral("close"), 100.0);
    insert.setTarget(QStringLiteral("placed"), 100.0);
    drop.setTarget(QStringLiteral("placed"), 100.0);
    letters.setTarget(QStringLiteral("placed"), 100.0);
    trace.print({ 3, 12, 48 });
    insert.print({ 9, 36, 144 });
    drop.print({ 9, 36, 144 });
    writes.print({ 42, 131 });
    letters.print({ 1000, 10000 });
    QTextStream(stdout) << "\npeak memory, largest of the runs:\n  "
                        << peaks.join(QStringLiteral("\n  ")) << '\n';
    return 0;
}
