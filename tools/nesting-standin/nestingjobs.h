#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

// Settings of the stand-in's nesting queue.
struct NestingJobOptions
{
    int msPerJobSecond = 1000; // how long one second of "job_time" lasts
    int errorCode = 0; // non-zero: every new job reports this code
    QString errorMessage;
    bool refuseCreate = false;
};

// The nesting jobs of the stand-in: created jobs complete over their job time,
// the result stacks the submitted pieces by bounding box, each piece keeping
// its id and getting a "transform" that includes its own.
class NestingJobs
{
public:
    explicit NestingJobs(const NestingJobOptions &options);
    ~NestingJobs();

    // Adds a job that never completes within a test ("user:name").
    void seed(const QString &userAndName);
    // The reply to a nesting command (path after "nesting/"); loggedIn says
    // whether the request carried a known token.
    QByteArray answer(const QByteArray &command, const QByteArray &params, bool loggedIn);

private:
    struct Job
    {
        QString id;
        QString jobName; // as sent: encoded name ":" user
        QString user;
        int jobTime = 0;
        QElapsedTimer clock;
        QByteArray result; // the arranged SVG document
    };

    double completion(const Job &job) const;
    QByteArray list(const QString &user) const;
    QByteArray create(const QString &jobName, const QByteArray &markerData, int jobTime);
    QByteArray pickup(const QString &jobId, bool final);
    QByteArray move(const QString &jobId, int step);
    int indexOf(const QString &jobId) const;

    NestingJobOptions m_options;
    QList<Job> m_jobs;
    int m_next = 1;
};

// The submitted SVG with its top-level shapes stacked from (0, 0) downward,
// spacing millimetres apart (the spacing of the job's "params" when given).
QByteArray arrangeStacked(const QByteArray &svg);
