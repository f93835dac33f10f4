#pragma once

#include "services/replylimit.h"

#include <QJsonArray>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace ZorbixTest {
class StandIn;
}

// Stands in for the objects the pages call ("mw", "view", "databtn", "appShell"):
// records each call by name so that a test can check the order.
class RecordingObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;
    QStringList calls() const { return m_calls; }

    Q_INVOKABLE void show() { record(QStringLiteral("show")); }
    Q_INVOKABLE void hide() { record(QStringLiteral("hide")); }
    Q_INVOKABLE void openVideo() { record(QStringLiteral("openVideo")); }
    Q_INVOKABLE void showEditor() { record(QStringLiteral("showEditor")); }
    Q_INVOKABLE void afterLogin(const QString &token)
    {
        record(QStringLiteral("afterLogin:") + token);
    }
    Q_INVOKABLE void changeLanguage(const QString &code)
    {
        record(QStringLiteral("changeLanguage:") + code);
    }
    Q_INVOKABLE void sendfiledata(const QString &url, const QString &name)
    {
        record(QStringLiteral("sendfiledata:") + url + QLatin1Char('|') + name);
    }
    Q_INVOKABLE void sendnewfiledata(const QString &url, const QString &name)
    {
        record(QStringLiteral("sendnewfiledata:") + url + QLatin1Char('|') + name);
    }
    Q_INVOKABLE void sendnew1filedata(const QString &url, const QString &name)
    {
        record(QStringLiteral("sendnew1filedata:") + url + QLatin1Char('|') + name);
    }
    // The shell's question when the service cannot be reached: answers "retry"
    // as many times as set with setRetries, then "close".
    Q_INVOKABLE bool retryUnreachableService()
    {
        record(QStringLiteral("retryUnreachableService"));
        if (m_retries <= 0)
            return false;
        --m_retries;
        return true;
    }
    Q_INVOKABLE void setRetries(int count) { m_retries = count; }
    Q_INVOKABLE void clear()
    {
        m_calls.clear();
        m_retries = 0;
        emit callsChanged();
    }

signals:
    void callsChanged();
    // Emitted as each call is made, so that a test can look at the page at that moment.
    void called(const QString &call);

private:
    void record(const QString &call)
    {
        m_calls.append(call);
        emit callsChanged();
        emit called(call);
    }
    QStringList m_calls;
    int m_retries = 0;
};

// What the QML tests need to see outside the engine: the settings file, the
// secret store, the addresses handed to the desktop, the engine's quit.
class TestHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    Q_PROPERTY(int quitCount READ quitCount NOTIFY quitCountChanged)

public:
    using QObject::QObject;

    Q_INVOKABLE QString settingsText() const;
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void setSetting(const QString &key, const QString &value);
    Q_INVOKABLE QString secret(const QString &key) const;
    Q_INVOKABLE void setSecret(const QString &key, const QString &value);
    Q_INVOKABLE void clearOpenedUrls();
    // Every request's time limits (ReplyLimit::ScopedTimes) until cleared.
    Q_INVOKABLE void setRequestTimes(int overallMs, int idleMs, int headerMs);
    Q_INVOKABLE void clearRequestTimes();
    QStringList openedUrls() const { return m_openedUrls; }
    int quitCount() const { return m_quitCount; }

public slots:
    // The desktop's URL handler during the tests.
    void openUrl(const QUrl &url);
    void engineQuit();

signals:
    void openedUrlsChanged();
    void quitCountChanged();

private:
    QStringList m_openedUrls;
    int m_quitCount = 0;
    std::unique_ptr<ReplyLimit::ScopedTimes> m_times;
};

// The stand-in's control channel, for the QML tests.
class StandInControl : public QObject
{
    Q_OBJECT

public:
    explicit StandInControl(ZorbixTest::StandIn &standIn, QObject *parent = nullptr);

    Q_INVOKABLE QString apiBase() const;
    Q_INVOKABLE bool setFault(const QString &path, const QString &mode, const QVariant &body,
                              int ms = 0);
    Q_INVOKABLE bool resetFaults();
    // Paths of the requests received, oldest first.
    Q_INVOKABLE QVariantList requestLog();
    Q_INVOKABLE void clearRequestLog();
    // Logs in over the control channel and returns the token.
    Q_INVOKABLE QString login(const QString &account, const QString &password);
    // Rewrites the service configuration with these keys added (none: as at start).
    Q_INVOKABLE void writeServiceConfig(const QVariantMap &extra);

private:
    ZorbixTest::StandIn &m_standIn;
};
