#pragma once

#include "common/corvane/src/service/onlinenesterjob.h"
#include "nesting/jobtablemodel.h"

#include <QDialog>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class OnlineNester;
class Worker;

namespace Ui {
class DialogOnline;
}

// Runs one online nesting job: logs in with the configured account, submits the job, shows the
// user's jobs, previews the best arrangement so far and, once the own job is done, picks the
// result up and accepts. Rejected on every other end, with no result. Every request to the
// service runs on the dialog's worker thread, so a service that stalls holds no window.
//
//   OnlineNesterDialog dialog;
//   dialog.startService();
//   dialog.setJob({{"data", svg}, {"name", name}, {"user", user}});
//   dialog.setAutoSubmit(true);
//   dialog.setJobTime(60);
//   dialog.start();
//   if (dialog.exec() == QDialog::Accepted) use(dialog.result());
class OnlineNesterDialog : public QDialog
{
    Q_OBJECT
public:
    // The record of a job row is kept in column 0 under this role, its id under JobIdRole; the
    // progress its bar in column 5 shows under ProgressRole.
    static constexpr int JobRole = JobTableModel::JobRole;
    static constexpr int JobIdRole = JobTableModel::JobIdRole;
    static constexpr int ProgressRole = JobTableModel::ProgressRole;

    explicit OnlineNesterDialog(QWidget *parent = nullptr);
    ~OnlineNesterDialog() override;

    // Creates the nesting client and the worker and reads the account.
    void startService();
    // The same with a given client (tests use a double).
    void startService(std::unique_ptr<OnlineNester> service);
    // job: "data" (SVG text), "name" (design name), "user".
    void setJob(const QJsonObject &job);
    void setAutoSubmit(bool on);
    void setJobTime(int seconds);
    // Logs in and shows the dialog (rejects it when login fails); returns the
    // own job's id, empty before a submit.
    QString start();
    // Does not wait when start() could not log in.
    int exec() override;
    // The picked-up SVG document of the own job.
    QByteArray result() const { return m_resultData; }
    QString translateServerError(const QString &message) const;

signals:
    // The own job was accepted by the service under this id.
    void jobSubmitted(const QString &jobId);

public slots:
    void resetTableData(QByteArray data);
    // The same with the list already read.
    void showJobs(QList<OnlineNesterJob> jobs);
    void on_btnSubmit_clicked();
    void on_btnTop_clicked();
    void on_btnUp_clicked();
    void on_btnDown_clicked();
    void on_btnBottom_clicked();
    void on_btnPickup_clicked();
    void on_btnRemove_clicked();
    bool login();
    // Asks the worker for the job list; at most one such request at a time.
    void updateJobList();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool selectedJob(OnlineNesterJob &job) const;
    // Pickup and Remove as the selected job allows.
    void updateButtons();
    // A job's row as first shown, and rewritten; percent is the job's completion as a number.
    JobTableModel::Row newRow(OnlineNesterJob job, double percent) const;
    void updateJobRow(JobTableModel::Row &row, OnlineNesterJob job, double percent) const;
    void showPreview(const OnlineNesterJob &job);
    QString errorText(const OnlineNesterJob &job) const;
    void move(int step, const char *logPrefix);
    void pickup(const OnlineNesterJob &job);
    void pickedUp(const OnlineNesterJob &job, const QByteArray &reply);
    void onJobListReady(QList<OnlineNesterJob> jobs);
    // Every request to the service: call runs on the worker's thread, done on this one with the
    // reply and, when the reply is empty, the client's failure text.
    void request(std::function<QByteArray(OnlineNester &)> call,
                 std::function<void(const QByteArray &, const QString &)> done);
    void reportFailure(const QString &error);

    std::unique_ptr<Ui::DialogOnline> m_ui;
    JobTableModel *m_jobs = nullptr; // owned by the dialog
    std::unique_ptr<OnlineNester> m_service;
    std::unique_ptr<Worker> m_worker;
    QTimer m_refreshTimer;
    bool m_autoSubmit = false;
    bool m_refused = false;
    QString m_user;
    QString m_password;
    QString m_domain;
    OnlineNesterJob m_ownJob;
    OnlineNesterJob m_currentJob;
    QByteArray m_previewCache;
    // Set while a refresh is applied: a message box opened then runs events, and a
    // refresh arriving inside it must wait for the next cycle instead of re-entering.
    bool m_busy = false;
    bool m_listing = false; // a job-list request is on its way
    bool m_listDropped = false; // the last list came inside a box: read the next one again
    std::shared_ptr<QByteArray> m_lastList = std::make_shared<QByteArray>(); // worker's thread
    QSet<QString> m_pickingUp; // jobs whose pickup is on its way
    int m_jobTime = 180;
    QByteArray m_resultData;
};
