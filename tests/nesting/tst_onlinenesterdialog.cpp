/*
 * Exercises the online nesting dialog, first on a fake client that answers inside the process and
 * then over TCP on a local service. With the fake, a test usually hands the dialog a job list as
 * text, waits until the requests it caused are handled, and reads the table, the recorded calls
 * and the dialog's result. The requests run on a worker thread, so settle() has to come before
 * such checks, and calls() reads the record under the worker's lock. The tests on the local
 * service go through login, submit, refresh and pick-up, and look at what the service received and
 * which message boxes appeared.
 */
#include "support/nestingrequests.h"
#include "support/nestingstandin.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include "common/corvane/src/service/framereader.h"
#include "common/corvane/src/service/onlinenester.h"
#include "common/corvane/src/service/symrequest.h"
#include "common/corvane/src/service/tcprequestimpl.h"
#include "nesting/nestingworker.h"
#include "nesting/onlinenesterdialog.h"
#include "platform/userprompt.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using ZorbixTest::NestingStandIn;
using ZorbixTest::ScriptedPrompt;

namespace {

// The user whose jobs the dialog shows. Jobs made by the helpers belong to this user unless a test
// changes it.
const QString own = QStringLiteral("138");

// A nesting client that answers from the test: list replies as set, results
// named after the job, and every call recorded.
class FakeNester : public OnlineNester
{
public:
    // The worker reads this during a refresh, so the tests set it before the first refresh or
    // after settle().
    QByteArray listReply;
    QStringList calls;
    QStringList connectArguments;
    // The id handed back for a submit. A later list must use the same id for the dialog to treat
    // that job as its own.
    QString createdId = QStringLiteral("own-1");
    bool cancelFails = false;
    std::atomic<int> listsDone { 0 };
    // A command the service holds: the call waits this long, then fails as the client does
    // when its deadline passes.
    QString stalled;
    int stallMs = 0;

    // Returns true when the command is the held one, after sleeping on the calling thread and
    // reporting the timeout with the client's error mark and text. The caller then returns an
    // empty reply. With stalled left empty no command matches, so calls are answered at once.
    bool stalls(const QString &command)
    {
        if (command != stalled)
            return false;
        QThread::msleep(ulong(stallMs));
        reportError(QByteArray(Corvane::errorMark) + Corvane::TcpRequestImpl::timedOutText());
        return true;
    }

    // The reply is empty, so the dialog gets no token and login() fails. The arguments are kept so
    // that a test can see how the account setting was split.
    QByteArray connectServer(const QString &domain, const QString &user, const QString &password,
                             const QString &server) override
    {
        connectArguments = QStringList { domain, user, password, server };
        return QByteArray();
    }
    QByteArray moveJob(const QString &jobId, int step) override
    {
        calls << QStringLiteral("move %1 %2").arg(jobId).arg(step);
        if (stalls(QStringLiteral("move")))
            return QByteArray();
        return "_ssn:///\"ok\"";
    }
    // The reply is URL-safe Base64, as is that of the preview. The dialog decodes it, so a test
    // finds the plain text "result-of-" and the job id in its result.
    QByteArray pickupJob(const QString &jobId) override
    {
        calls << QStringLiteral("pickup ") + jobId;
        if (stalls(QStringLiteral("pickup")))
            return QByteArray();
        return encoded("result-of-" + jobId);
    }
    QByteArray pickupJobEx(const QString &jobId) override
    {
        calls << QStringLiteral("preview ") + jobId;
        if (stalls(QStringLiteral("preview")))
            return QByteArray();
        return encoded("preview-of-" + jobId);
    }
    QByteArray cancelJob(const QString &jobId) override
    {
        calls << QStringLiteral("cancel ") + jobId;
        if (stalls(QStringLiteral("cancel")))
            return QByteArray();
        if (cancelFails) {
            reportError("_err://crv/request: down");
            return QByteArray();
        }
        return "_ssn:///\"ok\"";
    }
    // The job name is recorded as the dialog sent it, still encoded, followed by the job time. The
    // marker data is not recorded.
    QByteArray createJob(const QString &jobName, const QByteArray &, int jobTime) override
    {
        calls << QStringLiteral("create %1 %2").arg(jobName).arg(jobTime);
        if (stalls(QStringLiteral("create")))
            return QByteArray();
        return createdId.toUtf8();
    }
    QByteArray listJobs(const QString &userName) override
    {
        calls << QStringLiteral("list ") + userName;
        ++listsDone;
        return listReply;
    }
    QPair<QByteArray, bool> sendCommand(const QString &, const QString &,
                                        const QByteArray &) override
    {
        return { QByteArray(), false };
    }

    static QByteArray encoded(const QString &text)
    {
        return text.toUtf8().toBase64(QByteArray::Base64UrlEncoding);
    }
};

// One entry of a job list. The numbers are kept as text because they go into the list unchanged,
// which lets a test report exactly "99.99999999999999" or "33.3333".
struct Job
{
    Job(const QString &jobId)
        : id(jobId)
    {
    }
    QString id;
    QString percent = QStringLiteral("0");
    QString efficient = QStringLiteral("0");
    QString user = own;
    int errorCode = 0;
    QString errorMsg;
};

// Writes one list entry with unquoted keys and a comma after the last field and after the entry
// itself, so this is not strict JSON. The user travels inside the encoded job name, and that is
// how a job of another user is told apart. All six texts are filled in by one arg() call, so a
// percent sign in an error message is not taken for a placeholder.
QByteArray jobText(const Job &job)
{
    return QStringLiteral("{job_id:\"%1\",job_name:\"%2\",position:0,estimated_start:\"0\","
                          "complete_percent:%3,efficient:%4,error_code:%5,error_msg:\"%6\",},")
        .arg(job.id, encodeJobName("Name " + job.id, job.user), job.percent, job.efficient,
             QString::number(job.errorCode), job.errorMsg)
        .toUtf8();
}

// An empty list of jobs gives "[]", which differs from text that is no list at all.
QByteArray listText(const QList<Job> &jobs)
{
    QByteArray text("[");
    for (const Job &job : jobs)
        text += jobText(job);
    return text + "]";
}

// A dialog on a fake client with the own job of user 138 set.
struct Fixture
{
    OnlineNesterDialog dialog;
    // Borrowed: the dialog was handed ownership of the client, so this must not be deleted here or
    // used after the dialog is gone.
    FakeNester *nester = nullptr;

    Fixture()
    {
        auto fake = std::make_unique<FakeNester>();
        // The address has to be taken before the move, which leaves the unique_ptr empty.
        nester = fake.get();
        dialog.startService(std::move(fake));
        dialog.setJob({ { "data", "<svg/>" }, { "name", "Door" }, { "user", own } });
    }
    QTableView *table() const { return dialog.findChild<QTableView *>("tabOnline"); }
    int rows() const { return table()->model()->rowCount(); }
    QVariant data(int row, int column, int role = Qt::DisplayRole) const
    {
        return table()->model()->index(row, column).data(role);
    }
    QString cell(int row, int column) const { return data(row, column).toString(); }
    // Column 5 holds the bar. Its value is read through its own role, so a test can compare it
    // with the text in column 3.
    int bar(int row) const { return data(row, 5, OnlineNesterDialog::ProgressRole).toInt(); }
    // Lists the job ids in row order, taken from the job stored in the first column and not from
    // the displayed name.
    QStringList ids() const
    {
        QStringList found;
        for (int row = 0; row < rows(); ++row)
            found << data(row, 0, OnlineNesterDialog::JobRole).value<OnlineNesterJob>().jobId;
        return found;
    }
    // Every request the dialog made has been answered and handled.
    void settle()
    {
        // A failed QVERIFY leaves settle() and not the test that called it. The test is marked as
        // failed but goes on to its next line.
        QVERIFY(ZorbixTest::waitForNestingRequests(
            dialog, [this] { return nester->calls.size(); }));
    }
    // Returns a copy, so the result can be examined after the lock is released. The filter matches
    // its text anywhere in a call and not just at the start, so a job id containing a command word
    // would be counted too.
    QStringList calls(const QString &prefix) const
    {
        // The worker records its calls under the same lock.
        QMutexLocker lock(&nesterMutex);
        return nester->calls.filter(prefix);
    }
};

// A prompt whose boxes run events while they are open, as modal boxes do.
class LoopingPrompt : public ScriptedPrompt
{
public:
    void critical(const QString &title, const QString &text) override
    {
        // Replies from the worker and timers can be handled during these 300 ms, before the box is
        // recorded. A dialog that acts on a second reply while its first box is open is exercised
        // this way.
        QTest::qWait(300);
        ScriptedPrompt::critical(title, text);
    }
};

// Adds the group "hpgl/" to the key. Settings outside that group, such as "network/retry_cout",
// are written directly by the tests.
void setSetting(const QString &key, const QVariant &value)
{
    QSettings().setValue(QStringLiteral("hpgl/") + key, value);
}

} // namespace

class tst_OnlineNesterDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void form();
    void formatEstimatedStart_data();
    void formatEstimatedStart();
    void progressCreep_data();
    void progressCreep();
    void ownRowsOnly();
    void rowsKeepTheirJobs();
    void selectionStaysWithItsJob_data();
    void selectionStaysWithItsJob();
    void unchangedRowsAreLeftAlone();
    void errorText_data();
    void errorText();
    void previewOnRisingEfficiency_data();
    void previewOnRisingEfficiency();
    void onePreviewPerRefresh();
    void ownJobDonePickedUp();
    void previewOfAnotherJobIsNotTheResult();
    void otherJobDoneRemovedThenRejected();
    void buttonsAndMoves_data();
    void buttonsAndMoves();
    void failedRequestSaysWhyOnTheWindow();
    void stalledServiceLeavesTheWindowLive_data();
    void stalledServiceLeavesTheWindowLive();
    void stalledLoginSaysSo();
    void refreshAtMostOncePerSecond();
    void autoSubmitLimit_data();
    void autoSubmitLimit();
    void account_data();
    void account();

    // Against the local nesting service.
    void runsToResult();
    void refusedSubmit();
    void loginFails_data();
    void loginFails();
    void silentLoginCanBeCancelled();
    void closeWithRowsWarns();
    void destroyWhileRefreshing();
};

// Runs before each test and each data row. The second store is separate from the application's
// settings and is cleared too, so that nothing saved by one row reaches the next.
void tst_OnlineNesterDialog::init()
{
    ZorbixTest::resetSettings();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "personal", QString()).clear();
}

void tst_OnlineNesterDialog::form()
{
    Fixture f;
    QCOMPARE(f.dialog.objectName(), QStringLiteral("DialogOnline"));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Vidur Adevira-Door"));
    QStringList headers;
    for (int c = 0; c < f.table()->model()->columnCount(); ++c)
        headers << f.table()->model()->headerData(c, Qt::Horizontal).toString();
    // The order matters beyond the titles: the other tests read the name from column 0, the
    // progress text from column 3 and the bar from column 5.
    QCOMPARE(headers,
             (QStringList { "Work Name", "Position", "Estimated Start", "Estimated Completed",
                            "Efficiency(%)", "Progress" }));
    // The dialog has not been shown, so isVisible() would be false for all its children.
    // isHidden() tells the buttons that would stay away even after the dialog opens.
    for (const char *name : { "btnSubmit", "btnTop", "btnUp", "btnDown", "btnBottom" })
        QVERIFY2(f.dialog.findChild<QPushButton *>(name)->isHidden(), name);
    QVERIFY(!f.dialog.findChild<QPushButton *>("btnPickup")->isEnabled());
    QVERIFY(!f.dialog.findChild<QPushButton *>("btnRemove")->isEnabled());
}

// The accepted form is eight digits, a T and six digits. Anything else gives an empty cell,
// including a right-looking text with month 13 or hour 24, and one with a digit too many.
void tst_OnlineNesterDialog::formatEstimatedStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date and time") << "20250131T235959"
                                   << "2025-01-31 23:59:59";
    QTest::newRow("no estimate") << "0"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("not a date") << "soon"
                                << "";
    QTest::newRow("impossible date") << "20251340T120000"
                                     << "";
    QTest::newRow("impossible time") << "20250131T246000"
                                     << "";
    QTest::newRow("longer") << "20250131T2359590"
                            << "";
    // The service's text is shown as it is, not read as a time of the local zone.
    QTest::newRow("in a daylight-saving gap") << "20250330T023000"
                                              << "2025-03-30 02:30:00";
}

void tst_OnlineNesterDialog::formatEstimatedStart()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QByteArray zone = qgetenv("TZ");
    // In this zone the clocks go from 02:00 straight to 03:00 on 30 March 2025, so 02:30 does not
    // exist there. A conversion through local time would change it. tzset() makes the C library
    // take up the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCOMPARE(::formatEstimatedStart(text), shown);
    qputenv("TZ", zone);
    tzset();
}

// At each refresh a running job shows the larger of the reported value and the value already
// shown, plus 4, up to 95. After 60 the cell reads 64; a report of 30 then gives 64 + 4 = 68. From
// 50 it passes 94 and stops at 95 instead of reaching 98. A job at 0 does not creep, and 33.3333 +
// 4 is shown as 37.
void tst_OnlineNesterDialog::progressCreep_data()
{
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("50 creeps to 95 and stops")
        << QStringList(QVector<QString>(13, "50").toList())
        << QStringList { "54", "58", "62", "66", "70", "74", "78",
                         "82", "86", "90", "94", "95", "95" };
    QTest::newRow("0 stays") << QStringList { "0", "0", "0" } << QStringList { "0", "0", "0" };
    QTest::newRow("a higher report wins")
        << QStringList { "50", "70" } << QStringList { "54", "74" };
    QTest::newRow("a lower report never lowers")
        << QStringList { "60", "30", "30" } << QStringList { "64", "68", "72" };
    QTest::newRow("fractions") << QStringList { "33.3333" } << QStringList { "37" };
}

void tst_OnlineNesterDialog::progressCreep()
{
    QFETCH(QStringList, reported);
    QFETCH(QStringList, shown);
    Fixture f;
    for (int i = 0; i < reported.size(); ++i) {
        Job job { "j1" };
        job.percent = reported.at(i);
        // Each report is one refresh of the same dialog, since the creep builds on what the row
        // showed before.
        f.dialog.resetTableData(listText({ job }));
        f.settle();
        QCOMPARE(f.rows(), 1);
        QCOMPARE(f.cell(0, 3), shown.at(i));
        QCOMPARE(f.bar(0), shown.at(i).toInt());
    }
    // Creeping up to 95 is display only. None of the reports says the job is done, so nothing may
    // be fetched.
    QVERIFY(f.calls("pickup").isEmpty());
}

void tst_OnlineNesterDialog::ownRowsOnly()
{
    Fixture f;
    Job other { "x1" };
    other.user = QStringLiteral("999");
    // The job of user 999 stands between the two others, so leaving it out must not disturb the
    // row order.
    f.dialog.resetTableData(listText({ Job { "a" }, other, Job { "b" } }));
    f.settle();
    QCOMPARE(f.ids(), (QStringList { "a", "b" }));
    QCOMPARE(f.cell(0, 0), QStringLiteral("Name a"));

    // Rows whose job is no longer listed go; a new job is added at the end.
    f.dialog.resetTableData(listText({ Job { "c" }, Job { "b" } }));
    f.settle();
    QCOMPARE(f.ids(), (QStringList { "b", "c" }));
    // Text that cannot be read as a list empties the table; the old rows do not stay.
    f.dialog.resetTableData("not a list");
    f.settle();
    QCOMPARE(f.rows(), 0);
}

void tst_OnlineNesterDialog::rowsKeepTheirJobs()
{
    Fixture f;
    const auto jobs = [](const QStringList &ids, int percent) {
        QList<Job> list;
        for (const QString &id : ids) {
            Job job { id };
            // Adding the number in the id gives each job its own percentage, so a row that showed
            // its neighbour's data would be noticed. With a base of 10, j2 reports 12 and j5
            // reports 15.
            job.percent = QString::number(percent + id.mid(1).toInt());
            list.append(job);
        }
        return list;
    };
    const auto check = [&f](const QStringList &ids, int percent) {
        // A failed comparison returns from this lambda only; the test is marked as failed and
        // continues.
        QCOMPARE(f.ids(), ids);
        for (int row = 0; row < ids.size(); ++row) {
            const QString id = ids.at(row);
            QCOMPARE(f.cell(row, 0), "Name " + id);
            // For j2 on the base of 10 this is 10 + 2 + 4 = 16. The base rises by 20 at each
            // refresh, more than the creep of 4, so the new report outweighs the value already
            // shown and the formula holds for old and new rows alike.
            const int expected = percent + id.mid(1).toInt() + 4; // with one step of creep
            QCOMPARE(f.cell(row, 3), QString::number(expected));
            QCOMPARE(f.bar(row), expected);
        }
    };
    f.dialog.resetTableData(listText(jobs({ "j1", "j2", "j3", "j4", "j5" }, 10)));
    f.settle();
    check({ "j1", "j2", "j3", "j4", "j5" }, 10);
    // The first and a middle job leave, two arrive (one listed twice): the rows that stay keep
    // their order and show their own job.
    f.dialog.resetTableData(listText(jobs({ "j6", "j2", "j4", "j5", "j7", "j6" }, 30)));
    f.settle();
    check({ "j2", "j4", "j5", "j6", "j7" }, 30);
    f.dialog.resetTableData(listText(jobs({ "j7", "j5", "j8" }, 50)));
    f.settle();
    check({ "j5", "j7", "j8" }, 50);
}

void tst_OnlineNesterDialog::selectionStaysWithItsJob_data()
{
    QTest::addColumn<int>("step"); // every step-th job stays
    QTest::newRow("one run of rows leaves") << 1;
    QTest::newRow("every other row leaves") << 2;
}

void tst_OnlineNesterDialog::selectionStaysWithItsJob()
{
    // Rows leave in runs; past a few dozen runs the table is rebuilt at once. Either way the
    // rows left show their jobs in order and the selected job stays selected.
    QFETCH(int, step);
    Fixture f;
    QList<Job> jobs;
    for (int i = 0; i < 300; ++i)
        jobs.append(Job { QStringLiteral("j%1").arg(i) });
    f.dialog.resetTableData(listText(jobs));
    f.settle();
    // The ids follow the row numbers, so row 150 holds j150. That job is kept in both cases and
    // ends up in row 50 or in row 75.
    f.table()->selectRow(150);
    QList<Job> kept;
    QStringList keptIds;
    // With step 1 the jobs 0 to 99 leave as a single run and 200 stay. With step 2 the odd jobs
    // leave, which makes 150 runs of one row each.
    for (int i = step == 1 ? 100 : 0; i < 300; i += step) {
        kept.append(jobs.at(i));
        keptIds << jobs.at(i).id;
    }
    f.dialog.resetTableData(listText(kept));
    f.settle();
    QCOMPARE(f.ids(), keptIds);
    const QModelIndexList selected = f.table()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(f.cell(selected.first().row(), 0), QStringLiteral("Name j150"));
    // The button follows the selection, so it shows that the dialog too still counts the job as
    // selected after the rows have moved.
    QVERIFY(f.dialog.findChild<QPushButton *>("btnRemove")->isEnabled());
}

// The text depends on the service's message: two known kinds are replaced by advice, other text is
// passed on as it is, and an empty message gets a general phrase. In each case the job's error
// code, here 7, comes first.
void tst_OnlineNesterDialog::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bounds") << "Piece width EXCEEDS the sheet"
                            << "Error Code: 7 Image exceeds supr nesting bounds.Please adjust "
                               "settings!";
    QTest::newRow("noise") << "polygon has less than 3 vertices"
                           << "Error Code: 7 Image contains noise.Please clean and retry!";
    QTest::newRow("other text") << "disk full"
                                << "Error Code: 7 disk full";
    QTest::newRow("no text") << ""
                             << "Error Code: 7 Error(s) in input data";
}

void tst_OnlineNesterDialog::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    Fixture f;
    Job job { "e1" };
    job.errorCode = 7;
    job.errorMsg = message;
    // The new row and the refreshed row show the same.
    for (int refresh = 0; refresh < 2; ++refresh) {
        // The first pass inserts the row and the second updates it, and the two must give the same
        // text, tooltip, colour and bar.
        f.dialog.resetTableData(listText({ job }));
        f.settle();
        QCOMPARE(f.cell(0, 3), shown);
        QCOMPARE(f.data(0, 3, Qt::ToolTipRole).toString(), shown);
        QCOMPARE(f.data(0, 3, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(f.bar(0), 0);
    }
    // Once the error is gone, the cell shows the progress in the usual colour.
    job.errorCode = 0;
    // The error left the bar at 0, so the next value is the report plus one step of creep: 20 + 4
    // = 24.
    job.percent = QStringLiteral("20");
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    QCOMPARE(f.cell(0, 3), QStringLiteral("24"));
    QVERIFY(f.data(0, 3, Qt::ForegroundRole).value<QBrush>().color() != QColor(Qt::red));
}

void tst_OnlineNesterDialog::unchangedRowsAreLeftAlone()
{
    // Waiting jobs read the same at every refresh: the view is not told of their rows, so a
    // long list costs it only the rows that changed. Rows that change together are told of
    // together, and new rows arrive in one step.
    Fixture f;
    const QAbstractItemModel *model = f.table()->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    // Gives the row ranges announced since the last call as "first-last" and clears the record.
    // The first use also covers the insertion before it, so it shows that new rows are not
    // announced as changed as well.
    const auto told = [&changed] {
        QStringList rows;
        for (const QList<QVariant> &signal : qAsConst(changed))
            rows << QStringLiteral("%1-%2")
                        .arg(signal.at(0).toModelIndex().row())
                        .arg(signal.at(1).toModelIndex().row());
        changed.clear();
        return rows;
    };
    // Rows 0, 1 and 3 wait at 0, while rows 2 and 4 are given progress below and so change at each
    // refresh.
    QList<Job> jobs { Job { "w1" }, Job { "w2" }, Job { "r1" }, Job { "w3" }, Job { "r2" } };
    jobs[2].percent = QStringLiteral("40");
    jobs[4].percent = QStringLiteral("10");
    f.dialog.resetTableData(listText(jobs));
    f.settle();
    // One signal for five rows: the view handles the insertion once and not row by row.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model->rowCount(), 5);

    jobs[2].percent = QStringLiteral("50");
    f.dialog.resetTableData(listText(jobs));
    f.settle();
    // The second running job's bar creeps: its row is rewritten too.
    QCOMPARE(told(), (QStringList { "2-2", "4-4" }));
    QCOMPARE(f.cell(2, 3), QStringLiteral("54")); // with one step of creep
    QCOMPARE(f.cell(1, 3), QStringLiteral("0"));

    jobs[0].percent = QStringLiteral("5");
    jobs[1].percent = QStringLiteral("5");
    f.dialog.resetTableData(listText(jobs));
    f.settle();
    // Rows 0 and 1 start at 5 and row 2 creeps from 54 to 58, so the three neighbours are
    // announced as one range. Row 3 still waits at 0 and splits them from row 4.
    QCOMPARE(told(), (QStringList { "0-2", "4-4" }));
    QCOMPARE(inserted.size(), 1);
}

void tst_OnlineNesterDialog::previewOnRisingEfficiency_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("fetched");
    // Compared as numbers: 10.2 is better than 9.5 although its text sorts first.
    QTest::newRow("9.5 to 10.2") << "9.5"
                                 << "10.2" << true;
    QTest::newRow("85 to 90") << "85"
                              << "90" << true;
    QTest::newRow("90 to 85") << "90"
                              << "85" << false;
    QTest::newRow("unchanged") << "70"
                               << "70" << false;
}

void tst_OnlineNesterDialog::onePreviewPerRefresh()
{
    // Several arrangements got better at once: the last one is shown and the only one fetched.
    Fixture f;
    QList<Job> jobs { Job { "a" }, Job { "b" }, Job { "c" } };
    for (Job &job : jobs)
        job.percent = QStringLiteral("40");
    f.dialog.resetTableData(listText(jobs));
    f.settle();
    // Both rise from 0 within one list while c stays at 0. Since b is listed after a, its
    // arrangement is the one to fetch.
    jobs[0].efficient = QStringLiteral("60");
    jobs[1].efficient = QStringLiteral("70");
    f.dialog.resetTableData(listText(jobs));
    f.settle();
    QCOMPARE(f.calls("preview"), QStringList { "preview b" });
}

void tst_OnlineNesterDialog::previewOnRisingEfficiency()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, fetched);
    Fixture f;
    Job job { "p1" };
    job.percent = QStringLiteral("40");
    job.efficient = before;
    // The first list sets the efficiency that the second is compared with. Without it there would
    // be nothing to have risen from.
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    QVERIFY(f.calls("preview").isEmpty()); // a new row fetches nothing
    job.efficient = after;
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    QCOMPARE(f.calls("preview"), fetched ? QStringList { "preview p1" } : QStringList());
}

void tst_OnlineNesterDialog::ownJobDonePickedUp()
{
    Fixture f;
    f.dialog.on_btnSubmit_clicked();
    f.settle();
    // The job time was not set here, so 180 is the dialog's default. The name is sent with the
    // user encoded into it.
    QCOMPARE(f.calls("create"), QStringList { "create " + encodeJobName("Door", own) + " 180" });
    Job job { "own-1" };
    job.percent = QStringLiteral("50");
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    // The dialog's own result() holds the nested drawing and stays empty while the job is running.
    QCOMPARE(f.dialog.result(), QByteArray());

    // 100 within rounding: shown at once and picked up in the same refresh.
    job.percent = QStringLiteral("99.99999999999999");
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    QCOMPARE(f.calls("pickup"), QStringList { "pickup own-1" });
    // The dialog's result() returns the drawing and hides the base class function of that name, so
    // the accept code needs the qualified call.
    QCOMPARE(f.dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(f.dialog.result(), QByteArray("result-of-own-1"));
}

void tst_OnlineNesterDialog::previewOfAnotherJobIsNotTheResult()
{
    Fixture f;
    f.dialog.on_btnSubmit_clicked();
    f.settle();
    Job mine { "own-1" };
    mine.percent = QStringLiteral("50");
    Job other { "o-2" };
    other.percent = QStringLiteral("50");
    f.dialog.resetTableData(listText({ mine, other }));
    f.settle();
    // The rise from 0 to 80 is what makes the dialog fetch a preview of a job that was not
    // submitted here.
    other.efficient = QStringLiteral("80");
    f.dialog.resetTableData(listText({ mine, other })); // caches the preview of o-2
    f.settle();
    QCOMPARE(f.calls("preview"), QStringList { "preview o-2" });

    // o-2 drops out of the list while its preview is cached: its row stays.
    mine.percent = QStringLiteral("100");
    f.dialog.resetTableData(listText({ mine }));
    f.settle();
    // The cached preview would read "preview-of-o-2". The result has to come from a pick-up of the
    // job this dialog submitted.
    QCOMPARE(f.dialog.result(), QByteArray("result-of-own-1"));
    QCOMPARE(f.calls("pickup"), QStringList { "pickup own-1" });
}

void tst_OnlineNesterDialog::otherJobDoneRemovedThenRejected()
{
    Fixture f;
    Job a { "a" };
    a.percent = QStringLiteral("100");
    Job b { "b" };
    b.percent = QStringLiteral("30");
    // The value -1 is neither Accepted nor Rejected, so the test can tell a dialog that has not
    // finished from one that was rejected.
    f.dialog.setResult(-1);
    f.dialog.resetTableData(listText({ a, b }));
    f.settle();
    QCOMPARE(f.ids(), QStringList { "b" });
    QCOMPARE(f.dialog.QDialog::result(), -1);

    b.percent = QStringLiteral("100");
    f.dialog.resetTableData(listText({ b }));
    f.settle();
    QCOMPARE(f.rows(), 0);
    // Nothing was submitted from this dialog, so when the last row goes there is no result to
    // deliver and it ends as rejected. Both finished jobs were picked up all the same.
    QCOMPARE(f.dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(f.dialog.result(), QByteArray());
    QCOMPARE(f.calls("pickup"), (QStringList { "pickup a", "pickup b" }));
}

// The second word is the job id and the number is the step passed to moveJob(): 0 for the top, -1
// and 1 for one place up or down, 9 for the bottom.
void tst_OnlineNesterDialog::buttonsAndMoves_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    QTest::newRow("top") << "btnTop"
                         << "move q 0";
    QTest::newRow("up") << "btnUp"
                        << "move q -1";
    QTest::newRow("down") << "btnDown"
                          << "move q 1";
    QTest::newRow("bottom") << "btnBottom"
                            << "move q 9";
    QTest::newRow("remove a waiting job") << "btnRemove"
                                          << "cancel q";
}

void tst_OnlineNesterDialog::buttonsAndMoves()
{
    QFETCH(QString, button);
    QFETCH(QString, call);
    Fixture f;
    f.dialog.resetTableData(listText({ Job { "q" } }));
    f.settle();
    // A refresh after the click takes its list from the client, so the job has to be listed there
    // as well to keep its row.
    f.nester->listReply = listText({ Job { "q" } });
    auto *pickup = f.dialog.findChild<QPushButton *>("btnPickup");
    auto *remove = f.dialog.findChild<QPushButton *>("btnRemove");
    QVERIFY(!pickup->isEnabled() && !remove->isEnabled());

    // The buttons follow the selection, however it is made.
    f.table()->selectRow(0);
    // A job at 0 has no arrangement to fetch yet, so selecting it enables removal but not pick-up.
    QVERIFY(!pickup->isEnabled());
    QVERIFY(remove->isEnabled()); // a job at 0 can be removed
    f.table()->clearSelection();
    QVERIFY(!remove->isEnabled());
    f.table()->selectRow(0);

    // Calls the slot by its name, as the move buttons are hidden and could not be clicked. The
    // check fails if the dialog has no invokable method of that name.
    QVERIFY(QMetaObject::invokeMethod(&f.dialog, qPrintable("on_" + button + "_clicked")));
    f.settle();
    // The record may also hold list calls from refreshes. The pattern keeps just moves and
    // cancels, so the comparison also shows that the click sent one request and no second one.
    QCOMPARE(f.nester->calls.filter(QRegularExpression("^(move|cancel)")), QStringList { call });
    QCOMPARE(f.rows(), 1); // rows leave with a later refresh
}

void tst_OnlineNesterDialog::failedRequestSaysWhyOnTheWindow()
{
    // Declared before the fixture and so destroyed after it; the prompt is still there while the
    // dialog goes away.
    LoopingPrompt prompt;
    Fixture f;
    Job job { "q" };
    job.percent = QStringLiteral("50");
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    f.table()->selectRow(0);

    // The client fails on the worker's thread, where it only logs; the dialog says why. The
    // refresh after it finds the job done and picks it up.
    job.percent = QStringLiteral("100");
    f.nester->listReply = listText({ job });
    f.nester->cancelFails = true;
    f.dialog.on_btnRemove_clicked();
    f.settle();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1);
    QVERIFY(prompt.messages.front().text.contains(QLatin1String("down")));
    // The pick-up belongs to a refresh that may finish after settle() returns, so the check is
    // repeated until it holds or times out.
    QTRY_COMPARE(f.calls("pickup"), QStringList { "pickup q" });
}

// The value is the command word that stalls() compares and with which the recorded call starts, so
// removing a job appears as "cancel".
void tst_OnlineNesterDialog::stalledServiceLeavesTheWindowLive_data()
{
    QTest::addColumn<QString>("stalled");
    QTest::newRow("preview fetch") << "preview";
    QTest::newRow("move") << "move";
    QTest::newRow("pickup") << "pickup";
    QTest::newRow("remove") << "cancel";
    QTest::newRow("submit") << "create";
}

void tst_OnlineNesterDialog::stalledServiceLeavesTheWindowLive()
{
    QFETCH(QString, stalled);
    ScriptedPrompt prompt;
    Fixture f;
    Job job { "q" };
    job.percent = stalled == QLatin1String("cancel") ? QStringLiteral("0") : QStringLiteral("40");
    f.dialog.resetTableData(listText({ job }));
    f.settle();
    f.nester->listReply = listText({ job });
    f.table()->selectRow(0);
    f.nester->stalled = stalled;
    // Long enough for a blocked window to stand out clearly from a late tick. The limit below is
    // two thirds of it, 1000 ms.
    f.nester->stallMs = 1500;

    // The window's thread ticks every 20 ms; the longest gap is the longest it did not answer.
    QElapsedTimer clock;
    qint64 longest = 0;
    QTimer ticker;
    // restart() returns the time since the previous tick and starts counting again, so one
    // variable collects the longest gap. The first tick needs a running event loop and so comes
    // after clock.start().
    connect(&ticker, &QTimer::timeout, this, [&] { longest = std::max(longest, clock.restart()); });
    ticker.start(20);
    clock.start();
    // Two of the requests have no click behind them: a preview is fetched when the efficiency
    // rises, here from 0 to 80, and a pick-up follows when a job reaches 100. Both are set off by
    // a new list.
    if (stalled == QLatin1String("preview")) {
        job.efficient = QStringLiteral("80");
        f.dialog.resetTableData(listText({ job }));
    } else if (stalled == QLatin1String("move")) {
        f.dialog.on_btnUp_clicked();
    } else if (stalled == QLatin1String("pickup")) {
        job.percent = QStringLiteral("100");
        f.dialog.resetTableData(listText({ job }));
    } else if (stalled == QLatin1String("cancel")) {
        f.dialog.on_btnRemove_clicked();
    } else {
        f.dialog.on_btnSubmit_clicked();
    }
    f.settle();
    ticker.stop();
    // A window that waited for the service would miss the ticks for the whole stall; a
    // loaded machine alone delays a tick far less.
    QVERIFY2(longest < f.nester->stallMs * 2 / 3, qPrintable(QString::number(longest)));
    QVERIFY(!f.calls(stalled == QLatin1String("create") ? "create" : stalled).isEmpty());
    QStringList shown;
    for (const ScriptedPrompt::Message &message : prompt.messages)
        shown << message.text;
    // contains() on a list looks for an equal entry, so the box must hold just this sentence,
    // without the mark the client puts before its errors.
    QVERIFY2(shown.contains(QStringLiteral("The nesting service did not answer in time.")),
             qPrintable(shown.join(QLatin1Char('|'))));
}

void tst_OnlineNesterDialog::stalledLoginSaysSo()
{
    // The service greets and answers the heartbeat, then keeps the login waiting past the
    // client's deadline (shortened here from 30 s).
    NestingStandIn standIn({ "--account", "op7@cut.example:pw", "--delay-ms", "600000" });
    QVERIFY(standIn.started());
    setSetting("NestingServer", "127.0.0.1:" + standIn.port());
    setSetting("NestingAccount", "op7@cut.example:pw");
    QSettings().setValue("network/retry_cout", 1);

    ScriptedPrompt prompt;
    // The client is made here and not by the dialog, because its deadline has to be changed before
    // the dialog takes ownership of it.
    auto nester = std::make_unique<InternetNester>();
    auto *transport = qobject_cast<Corvane::TcpRequestImpl *>(nester->symRequest()->requestImpl());
    QVERIFY(transport);
    transport->setOperationDeadline(std::chrono::milliseconds(1000));
    OnlineNesterDialog dialog;
    dialog.startService(std::move(nester));
    dialog.setJob({ { "data", "<svg/>" }, { "name", "Hood" }, { "user", own } });
    // start() returns an empty id and does not report the failure itself. The caller learns of it
    // from exec(), which gives Rejected.
    QCOMPARE(dialog.start(), QString());
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QStringList shown;
    for (const ScriptedPrompt::Message &message : prompt.messages)
        shown << message.text;
    // Comparing the whole list shows that the timeout is reported once and no further box follows
    // it.
    QCOMPARE(shown, QStringList { "The nesting service did not answer in time." });
}

void tst_OnlineNesterDialog::refreshAtMostOncePerSecond()
{
    setSetting("NestingInterval", 1); // milliseconds
    Fixture f;
    f.dialog.updateJobList();
    QTRY_COMPARE(f.calls("list").size(), 1);
    // With an interval of 1 ms, many refreshes would fit into these 600 ms. Still one list call
    // proves that the lower limit holds, and the second call then arrives later.
    QTest::qWait(600);
    QCOMPARE(f.calls("list").size(), 1);
    QTRY_COMPARE(f.calls("list").size(), 2);
}

void tst_OnlineNesterDialog::autoSubmitLimit_data()
{
    QTest::addColumn<int>("maxJobs");
    QTest::addColumn<bool>("submitted");
    QTest::newRow("one allowed, one running") << 1 << false;
    QTest::newRow("two allowed, one running") << 2 << true;
}

void tst_OnlineNesterDialog::autoSubmitLimit()
{
    QFETCH(int, maxJobs);
    QFETCH(bool, submitted);
    setSetting("NestingMaxJob", maxJobs);
    ScriptedPrompt prompt;
    Fixture f;
    // This job is at 0 percent and was not submitted from the dialog, yet it counts towards the
    // limit.
    f.nester->listReply = listText({ Job { "running" } });
    f.dialog.setAutoSubmit(true);
    f.dialog.updateJobList();
    QTRY_COMPARE(f.rows(), 1);
    QTRY_COMPARE(f.calls("create").size(), submitted ? 1 : 0);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), submitted ? 0 : 1);
    if (!submitted)
        QCOMPARE(prompt.messages.last().text,
                 QStringLiteral("Vidur Adevira is running! Please wait for the current task to "
                                "complete before resubmitting the task."));
    // Tried once only: later refreshes submit nothing.
    const int lists = f.calls("list").size();
    // Waits for one more refresh, since an unchanged number of submits proves nothing until the
    // dialog has had another occasion to submit.
    QTRY_VERIFY(f.calls("list").size() >= lists + 1);
    QCOMPARE(f.calls("create").size(), submitted ? 1 : 0);
}

// The setting is split into user and password, and the digits at the end of the part before the @
// become the domain: film123 gives 123 and film gives an empty one. The user is still sent whole,
// digits included.
void tst_OnlineNesterDialog::account_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("arguments"); // domain, user, password, server

    QTest::newRow("trailing digits are the domain")
        << "film123@cut.example:pw" << QStringList { "123", "film123@cut.example", "pw", "s:1" };
    QTest::newRow("no digits: empty domain")
        << "film@cut.example:pw" << QStringList { "", "film@cut.example", "pw", "s:1" };
    QTest::newRow("all digits: the whole local part")
        << "13800000000:pw" << QStringList { "13800000000", "13800000000", "pw", "s:1" };
    // Without a colon the setting is not used, and user and password come from the configuration
    // file. The domain is then 1 and not the 9 at the end of def9.
    QTest::newRow("not user:password: the configured account")
        << "film@cut.example" << QStringList { "1", "def9@cut.example", "dpw", "s:1" };
}

void tst_OnlineNesterDialog::account()
{
    QFETCH(QString, account);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString config = dir.filePath("services.ini");
    {
        // The braces end the life of this object before the dialog reads the file; its destructor
        // writes the values to disk.
        QSettings file(config, QSettings::IniFormat);
        file.setValue("NestingAccount", "def9@cut.example:dpw");
        file.setValue("NestingServer", "10.1.2.3");
    }
    qputenv("ZORBIX_SERVICE_CONFIG", config.toUtf8());
    setSetting("NestingAccount", account);
    setSetting("NestingServer", "s:1");

    ScriptedPrompt prompt;
    Fixture f;
    QVERIFY(!f.dialog.login()); // the fake holds no token
    QCOMPARE(f.nester->connectArguments, arguments);

    // Without a server setting: the configured server on the service's port.
    setSetting("NestingServer", QString());
    // The configured address has no port, so the dialog adds 9099. The return value does not
    // matter here, as the fake refuses each login.
    f.dialog.login();
    QCOMPARE(f.nester->connectArguments.last(), QStringLiteral("10.1.2.3:9099"));
    qunsetenv("ZORBIX_SERVICE_CONFIG");
}

void tst_OnlineNesterDialog::runsToResult()
{
    NestingStandIn standIn(
        { "--account", "op7@cut.example:pw", "--job-ms-per-second", "1500", "--chunk", "256" });
    QVERIFY(standIn.started());
    setSetting("NestingServer", "127.0.0.1:" + standIn.port());
    setSetting("NestingAccount", "op7@cut.example:pw");

    const QString svg = QStringLiteral(
        "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" "
        "height=\"100mm\" viewBox=\"0 0 200 100\"><rect id=\"r1\" x=\"50\" y=\"40\" width=\"20\" "
        "height=\"10\"/><rect id=\"r2\" x=\"10\" y=\"10\" width=\"5\" height=\"5\" "
        "transform=\"translate(3,4)\"/></svg>");
    ScriptedPrompt prompt;
    OnlineNesterDialog dialog;
    QStringList submittedIds;
    connect(&dialog, &OnlineNesterDialog::jobSubmitted, this,
            [&](const QString &id) { submittedIds << id; });
    // Without an argument the dialog creates its own network client, so this test runs the real
    // login, submit and pick-up.
    dialog.startService();
    dialog.setJob({ { "data", svg }, { "name", "Hood" }, { "user", own } });
    dialog.setAutoSubmit(true);
    dialog.setJobTime(1);
    QCOMPARE(dialog.start(), QString()); // the id comes with the submit
    // A guard against a job that never ends: exec() would not return by itself. Rejecting the
    // dialog makes the next comparison fail instead of leaving the test hanging.
    QTimer::singleShot(30000, &dialog, &QDialog::reject);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(submittedIds, QStringList { "job-1" });

    const QString result = QString::fromUtf8(dialog.result());
    QVERIFY2(result.contains("id=\"r1\"") && result.contains("id=\"r2\""), qPrintable(result));
    // The finished drawing has its pieces placed by a matrix, whereas the one sent had at most a
    // translate.
    QVERIFY(result.contains("transform=\"matrix("));
    QVERIFY(prompt.messages.isEmpty());
    // The efficiency rose while the job ran: the arrangement was previewed.
    QVERIFY(!dialog.findChild<QLabel *>("label_preview")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!standIn.messagesWith("/nesting/pickupex?").isEmpty());

    // The service saw the job under the URL-safe name and the user.
    const QList<QByteArray> created = standIn.messagesWith("/nesting/create?");
    QCOMPARE(created.size(), 1);
    QVERIFY(created.first().contains("job_name: \"" + encodeJobName("Hood", own).toUtf8() + "\""));
    // The drawing is sent in standard Base64, unlike the job name in the line above, which is
    // encoded to be safe in a URL.
    QVERIFY(created.first().contains("marker_data: \"" + svg.toUtf8().toBase64() + "\""));
    QVERIFY(created.first().contains("job_time:1, }"));
}

void tst_OnlineNesterDialog::refusedSubmit()
{
    NestingStandIn standIn({ "--account", "op7@cut.example:pw", "--refuse-create" });
    QVERIFY(standIn.started());
    setSetting("NestingServer", "127.0.0.1:" + standIn.port());
    setSetting("NestingAccount", "op7@cut.example:pw");

    ScriptedPrompt prompt;
    OnlineNesterDialog dialog;
    dialog.startService();
    dialog.setJob({ { "data", "<svg/>" }, { "name", "Hood" }, { "user", own } });
    dialog.setAutoSubmit(true);
    dialog.start();
    // The guard accepts here because Rejected is the expected outcome; rejecting would let a
    // hanging dialog pass the test.
    QTimer::singleShot(30000, &dialog, &QDialog::accept);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), QByteArray());
    // A refused submit gives two boxes: the error the service reported, and then the dialog's own
    // advice, which is therefore the last message.
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Critical), 1); // the service's own report
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages.last().text,
             QStringLiteral("Job submit failed. Check your network connections, and then try "
                            "again."));
}

void tst_OnlineNesterDialog::loginFails_data()
{
    QTest::addColumn<bool>("reachable");
    // Each entry is a part of one expected box, in order. The number of entries matters too, since
    // a further box fails the test.
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("wrong password") << true << QStringList { "Invalid user or password" };
    // Said once, plainly.
    QTest::newRow("no service") << false
                                << QStringList { "No nesting service is listening at 127.0.0.1:" };
}

void tst_OnlineNesterDialog::loginFails()
{
    QFETCH(bool, reachable);
    QFETCH(QStringList, boxes);
    // The service knows the account with the password "other" while the settings say "pw", so a
    // login that reaches it is refused.
    NestingStandIn standIn({ "--account", "op7@cut.example:other" });
    QVERIFY(standIn.started());
    QByteArray port = standIn.port();
    if (!reachable) {
        // Listening on a free port and closing it again at the end of the block gives a port
        // number on which nothing answers. The number has to be read before the server is
        // destroyed.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        port = QByteArray::number(closed.serverPort());
    }
    setSetting("NestingServer", "127.0.0.1:" + port);
    setSetting("NestingAccount", "op7@cut.example:pw");
    QSettings().setValue("network/retry_cout", 1);

    ScriptedPrompt prompt;
    OnlineNesterDialog dialog;
    dialog.startService();
    dialog.setJob({ { "data", "<svg/>" }, { "name", "Hood" }, { "user", own } });
    dialog.setAutoSubmit(true);
    QCOMPARE(dialog.start(), QString());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.exec(), int(QDialog::Rejected)); // returns at once
    QStringList shown;
    for (const ScriptedPrompt::Message &message : prompt.messages)
        shown << message.text;
    // Must come before the loop, which reads shown at the indexes of boxes and would run past the
    // end of a shorter list.
    QCOMPARE(shown.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(shown.at(i).contains(boxes.at(i)), qPrintable(shown.at(i)));
}

void tst_OnlineNesterDialog::silentLoginCanBeCancelled()
{
    // The service greets and answers the heartbeat, then keeps the login waiting.
    NestingStandIn standIn({ "--account", "op7@cut.example:pw", "--delay-ms", "600000" });
    QVERIFY(standIn.started());
    setSetting("NestingServer", "127.0.0.1:" + standIn.port());
    setSetting("NestingAccount", "op7@cut.example:pw");

    ScriptedPrompt prompt;
    OnlineNesterDialog dialog;
    dialog.startService();
    dialog.setJob({ { "data", "<svg/>" }, { "name", "Hood" }, { "user", own } });
    // While the login waits, events keep running and the dialog shows; the operator closes it.
    int ticks = 0;
    bool closed = false;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticks;
        // Waits for five ticks, a visible dialog and a login request at the service, so that
        // Escape arrives while the login is really waiting. The flag keeps the key from being sent
        // twice.
        if (ticks >= 5 && !closed && dialog.isVisible()
            && !standIn.messagesWith("/login?").isEmpty()) {
            closed = true;
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
    });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    // Does not return until the login ends, but handles events meanwhile; otherwise the ticker
    // above could not run and nothing would close the dialog.
    QCOMPARE(dialog.start(), QString());
    ticker.stop();
    QVERIFY(ticks >= 5);
    // Long before the transport's own 30-s deadline.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!dialog.isVisible());
    // The dialog was closed before exec() was called, and exec() must return Rejected at once
    // instead of opening it again.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(prompt.messages.isEmpty()); // cancelled by the operator: nothing to report
}

void tst_OnlineNesterDialog::closeWithRowsWarns()
{
    // The service starts with one job named "Old" for user 138. It belongs to the dialog's user,
    // so a row appears although nothing was submitted.
    NestingStandIn standIn({ "--account", "op7@cut.example:pw", "--seed-job", own + ":Old" });
    QVERIFY(standIn.started());
    setSetting("NestingServer", "127.0.0.1:" + standIn.port());
    setSetting("NestingAccount", "op7@cut.example:pw");

    ScriptedPrompt prompt;
    OnlineNesterDialog dialog;
    dialog.startService();
    dialog.setJob({ { "data", "<svg/>" }, { "name", "Hood" }, { "user", own } });
    dialog.start();
    QVERIFY(dialog.isVisible());
    const QAbstractItemModel *jobs = dialog.findChild<QTableView *>("tabOnline")->model();
    QTRY_COMPARE(jobs->rowCount(), 1);
    QCOMPARE(jobs->index(0, 0).data().toString(), QStringLiteral("Old"));

    // close() returns false when the dialog turns the close event down, which it does as long as
    // the table has rows.
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages.last().title, QString());
    QCOMPARE(prompt.messages.last().text,
             QStringLiteral("The Vidur Adevira is running and cannot be closed. Please wait for "
                            "the completion of supper nesting!"));

    // Set to a value Escape cannot produce, so Rejected below must come from the key. Escape ends
    // the dialog with the same row in the table, where close() was refused.
    dialog.setResult(-1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
}

void tst_OnlineNesterDialog::destroyWhileRefreshing()
{
    // Every request waits, so the worker is inside its list call when the
    // dialog goes away; the dialog must wait for it without holding the lock.
    NestingStandIn standIn({ "--account", "op7@cut.example:pw", "--delay-ms", "300" });
    QVERIFY(standIn.started());
    setSetting("NestingServer", "127.0.0.1:" + standIn.port());
    setSetting("NestingAccount", "op7@cut.example:pw");

    auto dialog = std::make_unique<OnlineNesterDialog>();
    dialog->startService();
    dialog->setJob({ { "data", "<svg/>" }, { "name", "Hood" }, { "user", own } });
    dialog->start();
    QVERIFY(dialog->isVisible());
    QTest::qWait(100);
    // The request has reached the service and its reply is held back for 300 ms, so the worker is
    // still waiting for it when the dialog is deleted in the next step.
    QTRY_VERIFY(!standIn.messagesWith("/nesting/list?").isEmpty());
    dialog.reset();
    // The client of the deleted dialog sent nothing more after the list call.
    QTest::qWait(400);
    QCOMPARE(standIn.messagesWith("/nesting/").size(), 1);
}

ZORBIX_TEST_MAIN(tst_OnlineNesterDialog)
#include "tst_onlinenesterdialog.moc"
