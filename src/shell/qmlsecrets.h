#pragma once

#include <QObject>
#include <QString>

// The pages' door to the secret store ("secrets" in QML): the login token and
// the password never go through the settings file.
class QmlSecrets : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Only the token and the password are kept; other keys read empty and are not written.
    Q_INVOKABLE QString value(const QString &key) const;
    Q_INVOKABLE void setValue(const QString &key, const QString &secret);
    // The account and password the service configuration hands over for
    // signing in; empty when it names none.
    Q_INVOKABLE QString offeredAccount() const;
    Q_INVOKABLE QString offeredPassword() const;

private:
    static bool isSecretKey(const QString &key);
};
