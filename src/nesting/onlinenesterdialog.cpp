#include "nesting/onlinenesterdialog.h"

#include "common/corvane/src/service/onlinenester.h"
#include "document/svgdocument.h"
#include "document/svgrendering.h"
#include "editing/plotcut.h"
#include "model/svgconfig.h"
#include "nesting/jobprogressdelegate.h"
#include "nesting/nestingworker.h"
#include "platform/serviceconfig.h"
#include "platform/userprompt.h"
#include "ui_onlinenesterdialog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The service reports completion as a number; 100 within rounding means done.
bool isComplete(double percent)
{
    return qFuzzyCompare(percent, 100.0);
}

bool isComplete(const QString &percent)
{
    return isComplete(percent.toDouble());
}

// The text of a whole percentage, made once: a refresh of a long list writes one per row.
QString percentText(int percent)
{
    static const std::array<QString, 101> texts = [] {
        std::array<QString, 101> made;
        for (int i = 0; i <= 100; ++i)
            made[size_t(i)] = QString::number(i);
        return made;
    }();
    return texts[size_t(qBound(0, percent, 100))];
}

// Refreshing faster than once a second only loads the service.
constexpr int minimumIntervalMs = 1000;
// Columns are fitted once per refresh to the rows in view and about this many more, not to
// every row of a long list and not at every cell that changes: a refresh then costs about
// the same for 20 jobs as for 2,000.
constexpr int measuredRows = 40;
constexpr int servicePort = 9099;

// The account as "e-mail:password"; the fallback is the configured account.
struct Account
{
    QString user;
    QString password;
    QString domain;
};

bool splitAccount(const QString &text, Account &account)
{
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    account.user = parts.at(0);
    account.password = parts.at(1);
    // The domain is the trailing run of digits of the e-mail's local part.
    const QString local = account.user.section(QLatin1Char('@'), 0, 0);
    QString stem = local;
    stem.remove(QRegularExpression(QStringLiteral("\\d+$")));
    account.domain = local;
    if (!stem.isEmpty())
        account.domain.remove(stem);
    return true;
}

// The arrangement drawn width pixels wide, as the cut dialog draws a design;
// null when there is nothing to draw. Runs on the worker's thread.
QImage previewImage(const QByteArray &svg, double width)
{
    CSVGDocument document;
    document.appendSvgData(svg);
    const QSize canvas = document.canvasSize();
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return QImage();
    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(document);
    const std::unique_ptr<PlotCut> cut
        = source ? PlotCut::prepare(*source, document.canvasRect()) : nullptr;
    if (!cut)
        return QImage();
    const double scale = width / canvas.width();
    return renderPreviewPage(
        int(canvas.width() * scale), int(canvas.height() * scale), QRectF(), 0, 0, 0.0,
        QRectF(0, 0, canvas.width(), canvas.height()), QSizeF(),
        [&cut](QPainter &painter, const CSVGMatrix &placing) {
            return cut->paint(painter, placing, false);
        });
}

// Whether a job row shows the same for both records: every field the list gives.
bool sameListing(const OnlineNesterJob &a, const OnlineNesterJob &b)
{
    return a.jobId == b.jobId && a.completePercent == b.completePercent
        && a.efficient == b.efficient && a.position == b.position
        && a.estimatedStart == b.estimatedStart && a.errorCode == b.errorCode
        && a.errorMsg == b.errorMsg && a.encodedName == b.encodedName && a.user == b.user;
}

// Marks the dialog busy for the guard's lifetime.
class BusyGuard
{
public:
    explicit BusyGuard(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    ~BusyGuard() { m_flag = m_previous; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

OnlineNesterDialog::OnlineNesterDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::DialogOnline>())
{
    registerOnlineNesterJob();
    m_ui->setupUi(this);
    m_jobs = new JobTableModel(this);
    m_ui->tabOnline->setModel(m_jobs);
    QHeaderView *header = m_ui->tabOnline->horizontalHeader();
    header->setSectionsClickable(false);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setResizeContentsPrecision(measuredRows);
    m_ui->tabOnline->setItemDelegateForColumn(
        JobTableModel::ProgressColumn, new JobProgressDelegate(ProgressRole, m_ui->tabOnline));
    connect(m_ui->tabOnline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OnlineNesterDialog::updateButtons);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(
        qMax(minimumIntervalMs, CSVGConfig::value(QStringLiteral("NestingInterval")).toInt()));
    connect(&m_refreshTimer, &QTimer::timeout, this, &OnlineNesterDialog::updateJobList);

    m_ui->btnSubmit->hide();
    m_ui->btnUp->hide();
    m_ui->btnDown->hide();
    m_ui->btnTop->hide();
    m_ui->btnBottom->hide();
    m_ui->btnPickup->setEnabled(false);
    m_ui->btnRemove->setEnabled(false);
    m_ui->splitter->setSizes({ 4, 6 });
    m_ui->tabOnline->setTextElideMode(Qt::ElideRight);
}

OnlineNesterDialog::~OnlineNesterDialog()
{
    m_refreshTimer.stop();
    if (m_service)
        m_service->cancel(); // a request the service holds ends at once
    if (m_worker) {
        m_worker->finish();
        m_worker->wait();
        m_worker.reset();
    }
    m_service.reset();
}

void OnlineNesterDialog::startService()
{
    startService(std::make_unique<InternetNester>(this));
}

void OnlineNesterDialog::startService(std::unique_ptr<OnlineNester> service)
{
    m_service = std::move(service);
    // A child too, so that whoever holds the dialog can find its worker.
    m_worker = std::make_unique<Worker>(m_service.get(), this);

    Account account;
    if (!splitAccount(CSVGConfig::value(QStringLiteral("NestingAccount")).toString(), account)) {
        // The configured default account, with the default domain.
        account = Account();
        splitAccount(ServiceConfig::value(QStringLiteral("NestingAccount")).toString(), account);
        account.domain = QStringLiteral("1");
    }
    m_user = account.user;
    m_password = account.password;
    m_domain = account.domain;
}

void OnlineNesterDialog::setJob(const QJsonObject &job)
{
    m_ownJob.data = job.value(QStringLiteral("data")).toString();
    m_ownJob.name = job.value(QStringLiteral("name")).toString();
    m_ownJob.subName = m_ownJob.name;
    m_ownJob.user = job.value(QStringLiteral("user")).toString();
    setWindowTitle(QStringLiteral("%1-%2").arg(windowTitle(), m_ownJob.name));
}

void OnlineNesterDialog::setAutoSubmit(bool on)
{
    m_autoSubmit = on;
    m_ui->btnSubmit->hide();
}

void OnlineNesterDialog::setJobTime(int seconds)
{
    m_jobTime = seconds;
}

QString OnlineNesterDialog::start()
{
    // Shown while it connects, so that the operator sees the wait and can end it.
    show();
    if (login()) {
        m_refreshTimer.start();
    } else {
        m_refused = true;
        reject();
    }
    return m_ownJob.jobId;
}

int OnlineNesterDialog::exec()
{
    if (m_refused)
        return QDialog::Rejected;
    return QDialog::exec();
}

bool OnlineNesterDialog::login()
{
    if (!m_service)
        return false;
    if (m_user.isEmpty()) {
        UserPrompt::current().critical(tr("Network Error"),
                                       tr("No nesting account is configured."));
        return false;
    }
    QString server = CSVGConfig::value(QStringLiteral("NestingServer")).toString();
    if (server.isEmpty()) {
        server = ServiceConfig::value(QStringLiteral("NestingServer")).toString();
        if (!server.isEmpty() && !server.contains(QLatin1Char(':')))
            server += QLatin1Char(':') + QString::number(servicePort);
    }
    // Connecting and logging in can wait for the service's deadlines several times over: they
    // run on a thread of their own while this dialog keeps painting, and closing the dialog
    // ends them at once. The worker is not running yet, so nothing else uses the client.
    OnlineNester *service = m_service.get();
    QByteArray r;
    const std::unique_ptr<QThread> connecting(
        QThread::create([&] { r = service->connectServer(m_domain, m_user, m_password, server); }));
    QEventLoop waiting;
    connect(connecting.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    bool cancelled = false;
    const QMetaObject::Connection closing
        = connect(this, &QDialog::finished, this, [service, &cancelled] {
              cancelled = true;
              service->cancel();
          });
    m_ui->label_preview->setText(tr("Connecting to the nesting service..."));
    connecting->start();
    waiting.exec();
    connecting->wait();
    disconnect(closing);
    m_ui->label_preview->clear();
    if (cancelled)
        return false; // the operator closed the dialog: nothing to report
    // Off the GUI thread the client only logs its failure; the operator sees it here, once,
    // as the client says it.
    if (m_service->token().isEmpty()) {
        const QString why = m_service->lastErr();
        UserPrompt::current().critical(tr("Network Error"),
                                       why.isEmpty() ? tr("Connect time out...") : why);
        return false;
    }
    updateJobList();
    return true;
}

void OnlineNesterDialog::request(std::function<QByteArray(OnlineNester &)> call,
                                 std::function<void(const QByteArray &, const QString &)> done)
{
    if (!m_worker)
        return;
    // The reply and the client's failure text are handed over from the worker's thread.
    auto reply = std::make_shared<QByteArray>();
    auto error = std::make_shared<QString>();
    m_worker->post(
        [call = std::move(call), reply, error](OnlineNester &service) {
            *reply = call(service);
            if (reply->isEmpty())
                *error = service.lastErr();
        },
        this, [done = std::move(done), reply, error] { done(*reply, *error); });
}

void OnlineNesterDialog::reportFailure(const QString &error)
{
    // Off the window's thread the client only logs its failures; the operator sees them here.
    if (!error.isEmpty())
        UserPrompt::current().critical(tr("Network Error"), error);
}

void OnlineNesterDialog::updateJobList()
{
    if (!m_worker || m_listing)
        return;
    m_listing = true;
    // Read on the worker's thread too: a long list holds no window. An unchanged reply is not
    // read again.
    auto jobs = std::make_shared<QList<OnlineNesterJob>>();
    auto changed = std::make_shared<bool>(false);
    m_worker->post(
        [user = m_ownJob.user, last = m_lastList, reread = m_listDropped, jobs,
         changed](OnlineNester &service) {
            const QByteArray reply = service.listJobs(user);
            if (!reread && *last == reply)
                return;
            *last = reply;
            *jobs = parseJobList(reply);
            *changed = true;
        },
        this,
        [this, jobs, changed] {
            m_listing = false;
            m_refreshTimer.start();
            if (*changed)
                onJobListReady(std::move(*jobs));
        });
}

void OnlineNesterDialog::onJobListReady(QList<OnlineNesterJob> jobs)
{
    // Inside a box of the last refresh: the next refresh reads its list again.
    m_listDropped = m_busy;
    if (m_busy)
        return;
    const BusyGuard busy(m_busy);
    showJobs(std::move(jobs));
    if (!m_autoSubmit)
        return;
    m_autoSubmit = false;
    const int maxJobs = CSVGConfig::value(QStringLiteral("NestingMaxJob")).toInt();
    if (m_jobs->rowCount() < maxJobs)
        on_btnSubmit_clicked();
    else
        UserPrompt::current().warning(tr("Warning"),
                                      tr("Vidur Adevira is running! Please wait for the current "
                                         "task to complete before resubmitting the task."));
}

bool OnlineNesterDialog::selectedJob(OnlineNesterJob &job) const
{
    const QModelIndexList rows = m_ui->tabOnline->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    job = m_jobs->row(rows.first().row()).job;
    return true;
}

QString OnlineNesterDialog::translateServerError(const QString &message) const
{
    if (message.contains(QLatin1String("less than 3 vertices"), Qt::CaseInsensitive))
        return tr("Image contains noise.Please clean and retry!");
    if (message.contains(QLatin1String("exceeds"), Qt::CaseInsensitive))
        return tr("Image exceeds supr nesting bounds.Please adjust settings!");
    return message;
}

QString OnlineNesterDialog::errorText(const OnlineNesterJob &job) const
{
    const QString detail = job.errorMsg.isEmpty() ? tr("Error(s) in input data")
                                                  : translateServerError(job.errorMsg);
    return QStringLiteral("%1: %2 %3")
        .arg(tr("Error Code"), QString::number(job.errorCode), detail);
}

void OnlineNesterDialog::resetTableData(QByteArray data)
{
    showJobs(parseJobList(data));
}

void OnlineNesterDialog::showJobs(QList<OnlineNesterJob> jobs)
{
    // A job whose preview is cached keeps its row while the list misses it.
    if (!m_previewCache.isEmpty()) {
        bool listed = false;
        for (const OnlineNesterJob &job : qAsConst(jobs))
            listed = listed || job.jobId == m_currentJob.jobId;
        if (listed)
            m_previewCache.clear();
        else
            jobs.append(m_currentJob);
    }

    // Every job and every row is looked at once per refresh, whatever the length of the list.
    // Each job's place in the list, the first where it is listed twice (read from the end, so
    // that the first place is written last).
    QHash<QString, int> listed;
    listed.reserve(jobs.size());
    for (int i = jobs.size() - 1; i >= 0; --i)
        listed.insert(jobs.at(i).jobId, i);

    // Rows whose job is no longer listed go; the others stay where they are.
    OnlineNesterJob selected;
    const bool hadSelection = selectedJob(selected);
    m_jobs->keepOnly(listed);
    if (hadSelection && m_ui->tabOnline->selectionModel()->selectedRows().isEmpty()) {
        const int row = m_jobs->rowOf(selected.jobId);
        if (row >= 0)
            m_ui->tabOnline->selectRow(row);
    }
    std::vector<int> rowOfJob(size_t(jobs.size()), -1);
    for (int row = 0; row < m_jobs->rowCount(); ++row)
        rowOfJob[size_t(listed.value(m_jobs->row(row).job.jobId))] = row;

    // The shown progress creeps by 100/24 per refresh up to 95 while the service reports less.
    const auto creep = [](JobTableModel::Row &row) {
        const int v = row.progress();
        if (v > 0 && v < 95) {
            row.shownPercent = int(std::min(95.0, v + 100.0 / 24.0));
            row.done = percentText(row.progress());
        }
    };
    int better = -1; // the row of the last job whose efficiency rose
    QList<OnlineNesterJob> complete;
    std::vector<JobTableModel::Row> added;
    for (int i = 0; i < jobs.size(); ++i) {
        OnlineNesterJob &job = jobs[i];
        if (job.user != m_ownJob.user)
            continue;
        const int row = rowOfJob[size_t(i)];
        if (row < 0 && listed.value(job.jobId) != i)
            continue; // listed twice: shown once
        const double percent = job.completePercent.toDouble();
        if (isComplete(percent))
            complete.append(job);
        if (row < 0) {
            added.push_back(newRow(std::move(job), percent));
            creep(added.back());
            continue;
        }
        const JobTableModel::Row &held = m_jobs->row(row);
        // A row whose job reads as before and whose bar does not creep stays as it is: a long
        // list of waiting jobs costs a look per row, not a rewrite.
        if ((held.progress() <= 0 || held.progress() >= 95) && sameListing(held.job, job))
            continue;
        if (held.job.efficient != job.efficient
            && held.job.efficient.toDouble() < job.efficient.toDouble())
            better = row;
        JobTableModel::Row &updated = m_jobs->edit(row);
        updateJobRow(updated, std::move(job), percent);
        creep(updated);
    }
    m_jobs->finishChanges();
    m_jobs->append(std::move(added));
    m_ui->tabOnline->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);

    // Only the last better arrangement is shown: fetching the others would only be replaced.
    if (better >= 0)
        showPreview(m_jobs->row(better).job);

    // Done jobs are picked up; each leaves its row when its result is in.
    for (const OnlineNesterJob &job : qAsConst(complete))
        pickup(job);
    updateButtons();
}

JobTableModel::Row OnlineNesterDialog::newRow(OnlineNesterJob job, double percent) const
{
    JobTableModel::Row row;
    row.error = job.errorCode != 0;
    row.done = row.error ? errorText(job) : job.completePercent;
    row.shownPercent = row.error ? 0 : percent;
    row.job = std::move(job);
    return row;
}

void OnlineNesterDialog::updateJobRow(JobTableModel::Row &row, OnlineNesterJob job,
                                      double percent) const
{
    const bool shownIsNumber = !row.error;
    row.refreshed = true;
    row.error = job.errorCode != 0;
    if (row.error) {
        row.done = errorText(job);
        row.shownPercent = 0;
    } else if (!shownIsNumber || percent >= row.shownPercent) {
        // The shown progress never goes back.
        row.done = job.completePercent;
        row.shownPercent = percent;
    }
    row.job = std::move(job);
}

void OnlineNesterDialog::showPreview(const OnlineNesterJob &job)
{
    // Fetched, read and drawn on the worker's thread: a large arrangement holds no window.
    const double width = m_ui->label_preview->width() * 0.99;
    auto image = std::make_shared<QImage>();
    request(
        [jobId = job.jobId, width, image](OnlineNester &service) {
            const QByteArray reply = service.pickupJobEx(jobId);
            if (!reply.isEmpty())
                *image = previewImage(decodeUrlBase64(reply), width);
            return reply;
        },
        [this, job, image](const QByteArray &reply, const QString &error) {
            if (reply.isEmpty()) {
                reportFailure(error);
                return;
            }
            // The cached reply is the arrangement of this job and no other.
            m_previewCache = reply;
            m_currentJob = job;
            if (image->isNull())
                return;
            m_ui->label_preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_ui->label_preview->setPixmap(QPixmap::fromImage(*image));
        });
}

void OnlineNesterDialog::on_btnSubmit_clicked()
{
    if (!m_service)
        return;
    const QByteArray data = m_ownJob.data.toUtf8();
    if (data.isEmpty()) {
        qDebug() << "read file failed.";
        return;
    }
    const QString jobName = encodeJobName(m_ownJob.name, m_ownJob.user);
    request([jobName, markerData = data.toBase64(), time = m_jobTime](
                OnlineNester &service) { return service.createJob(jobName, markerData, time); },
            [this](const QByteArray &reply, const QString &error) {
                m_ownJob.jobId = QString::fromUtf8(reply);
                if (m_ownJob.jobId.isEmpty()) {
                    qDebug().noquote()
                        << tr("Job submit failed. Check your network connections, and "
                              "then try again.");
                    reportFailure(error);
                    UserPrompt::current().warning(tr("Warning"),
                                                  tr("Job submit failed. Check your network "
                                                     "connections, and then try again."));
                    reject();
                    return;
                }
                qDebug().noquote()
                    << QStringLiteral("job submit succeed,job id is :%1").arg(m_ownJob.jobId);
                emit jobSubmitted(m_ownJob.jobId);
                updateJobList();
            });
}

void OnlineNesterDialog::move(int step, const char *logPrefix)
{
    OnlineNesterJob job;
    if (!selectedJob(job))
        return;
    request(
        [jobId = job.jobId, step](OnlineNester &service) { return service.moveJob(jobId, step); },
        [this, logPrefix](const QByteArray &reply, const QString &error) {
            qDebug().noquote() << logPrefix << QString::fromUtf8(reply);
            if (reply.isEmpty())
                reportFailure(error);
            updateJobList();
        });
}

void OnlineNesterDialog::on_btnTop_clicked()
{
    move(0, "top responses:");
}

void OnlineNesterDialog::on_btnUp_clicked()
{
    move(-1, "up responses:");
}

void OnlineNesterDialog::on_btnDown_clicked()
{
    move(1, "down responses:");
}

void OnlineNesterDialog::on_btnBottom_clicked()
{
    move(9, "bottom responses:");
}

void OnlineNesterDialog::on_btnPickup_clicked()
{
    OnlineNesterJob job;
    if (selectedJob(job))
        pickup(job);
}

void OnlineNesterDialog::pickup(const OnlineNesterJob &job)
{
    if (!m_service || m_pickingUp.contains(job.jobId))
        return;
    if (job.completePercent != QLatin1String("0") && !m_previewCache.isEmpty()
        && m_currentJob.jobId == job.jobId) {
        pickedUp(job, m_previewCache);
        return;
    }
    m_pickingUp.insert(job.jobId);
    const bool waiting = job.completePercent == QLatin1String("0");
    request(
        [jobId = job.jobId, waiting](OnlineNester &service) {
            return waiting ? service.cancelJob(jobId) : service.pickupJob(jobId);
        },
        [this, job](const QByteArray &reply, const QString &error) {
            m_pickingUp.remove(job.jobId);
            if (reply.isEmpty()) {
                reportFailure(error);
                return;
            }
            pickedUp(job, reply);
        });
}

void OnlineNesterDialog::pickedUp(const OnlineNesterJob &job, const QByteArray &reply)
{
    if (!job.jobId.isEmpty() && job.jobId == m_ownJob.jobId) {
        m_resultData = decodeUrlBase64(reply);
        accept();
        return;
    }
    // The job's row, wherever the refreshes since have put it.
    m_jobs->removeJob(job.jobId);
    if (m_jobs->rowCount() == 0 && !m_autoSubmit)
        reject();
}

void OnlineNesterDialog::on_btnRemove_clicked()
{
    OnlineNesterJob job;
    if (!m_service || !selectedJob(job)) {
        updateJobList();
        return;
    }
    const bool done = isComplete(job.completePercent);
    request(
        [jobId = job.jobId, done](OnlineNester &service) {
            return done ? service.pickupJob(jobId) : service.cancelJob(jobId);
        },
        [this, done](const QByteArray &reply, const QString &error) {
            qDebug().noquote() << (done ? "pickup responses:" : "remove responses:")
                               << QString::fromUtf8(reply);
            if (reply.isEmpty())
                reportFailure(error);
            updateJobList();
        });
}

void OnlineNesterDialog::updateButtons()
{
    OnlineNesterJob job;
    if (!selectedJob(job)) {
        m_ui->btnPickup->setEnabled(false);
        m_ui->btnRemove->setEnabled(false);
        return;
    }
    const bool done = isComplete(job.completePercent);
    m_ui->btnPickup->setEnabled(done);
    m_ui->btnRemove->setEnabled(job.completePercent.toDouble() == 0.0 || done);
}

void OnlineNesterDialog::closeEvent(QCloseEvent *event)
{
    if (m_jobs->rowCount() > 0) {
        UserPrompt::current().warning(QString(),
                                      tr("The Vidur Adevira is running and cannot be closed. "
                                         "Please wait for the completion of supper nesting!"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
