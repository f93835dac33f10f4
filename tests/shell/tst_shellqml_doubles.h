#pragma once

#include <QJsonArray>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace ZorbixTest {
class StandIn;
}

// Stands in for the widgets the pages call ("mw", "view", "databtn"):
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
    Q_INVOKABLE void afterLogin(const QString &token)
    {
        record(QStringLiteral("afterLogin:") + token);
    }
    Q_INVOKABLE void clear()
    {
        m_calls.clear();
        emit callsChanged();
    }

signals:
    void callsChanged();

private:
    void record(const QString &call)
    {
        m_calls.append(call);
        emit callsChanged();
    }
    QStringList m_calls;
};

// The stand-in's control channel, for the QML tests.
class StandInControl : public QObject
{
    Q_OBJECT

public:
    explicit StandInControl(ZorbixTest::StandIn &standIn, QObject *parent = nullptr);

    Q_INVOKABLE QString apiBase() const;
    Q_INVOKABLE bool setFault(const QString &path, const QString &mode, const QVariant &body);
    Q_INVOKABLE bool resetFaults();
    // Paths of the requests received, oldest first.
    Q_INVOKABLE QVariantList requestLog();
    Q_INVOKABLE void clearRequestLog();

private:
    ZorbixTest::StandIn &m_standIn;
};
