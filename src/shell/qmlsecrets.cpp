#include "shell/qmlsecrets.h"

#include "platform/secretstore.h"
#include "platform/serviceconfig.h"

bool QmlSecrets::isSecretKey(const QString &key)
{
    return key == SecretStore::tokenKey() || key == SecretStore::passwordKey();
}

QString QmlSecrets::value(const QString &key) const
{
    return isSecretKey(key) ? SecretStore::current().value(key) : QString();
}

QString QmlSecrets::offeredAccount() const
{
    return ServiceConfig::signInAccount();
}

QString QmlSecrets::offeredPassword() const
{
    return ServiceConfig::signInPassword();
}

void QmlSecrets::setValue(const QString &key, const QString &secret)
{
    if (!isSecretKey(key))
        return;
    if (secret.isEmpty())
        SecretStore::current().remove(key);
    else
        SecretStore::current().setValue(key, secret);
}
