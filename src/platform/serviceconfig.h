#pragma once

#include <QString>
#include <QStringList>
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

    // Base address of the JSON API, an https URL ending in "/api/" ("ApiBase").
    static QString apiBase();
    // The same API served from the regional host ("ApiBaseRegional").
    static QString apiBaseRegional();
    // Built-in certificate pins, each "sha256/" + 64 hex digits ("PinnedKeys",
    // a comma-separated list).
    static QStringList pinnedKeys();
    // Where a pin list is fetched from ("PinsUrl"); empty when not configured.
    static QString pinsUrl();
    // A PEM file of extra certificate authorities to trust ("CaCertificates");
    // a relative path is taken from the configuration file's folder.
    static QString caCertificatesFile();

    // Object-storage form uploads: the account's access and secret key
    // ("StorageAccessKey", "StorageSecretKey"), the https upload endpoint
    // ("FormUploadUrl") and the bucket of designs ("DesignBucket").
    static QString storageAccessKey();
    static QString storageSecretKey();
    static QString formUploadUrl();
    static QString designBucket();
    // Header "Token" the upload-signature endpoint expects ("SignatureToken").
    static QString signatureToken();
    // The account and password a service hands over for signing in
    // ("SignInAccount", "SignInPassword"): the local service writes its owner's
    // into the configuration it makes, a file only the owner can read.
    static QString signInAccount();
    static QString signInPassword();
};
