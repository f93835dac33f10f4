#pragma once

#include <QString>
#include <QVariant>

// Addresses, accounts and keys of the maker's online services. They are never
// compiled in: they come from "services.ini" beside the program, or from the
// file named by ZORBIX_SERVICE_CONFIG.
class ServiceConfig
{
public:
    // The file in use; empty when none exists.
    static QString filePath();
    // The value of key in the service configuration, or defaultValue.
    static QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
};
