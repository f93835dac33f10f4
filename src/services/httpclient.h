#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class QHttpMultiPart;
class QNetworkReply;

// Builder of one-shot form-encoded HTTP requests whose outcome arrives later
// through callbacks:
//
//   HttpClient(url).addParam("code", code).addHeader("token", token)
//       .onSuccess([](const QString &text) { ... })
//       .onFail([](const QString &error, int code) { ... })
//       .post();
//
// The builder may be dropped right after sending: each request carries its
// callbacks, character set and its own access manager until its reply has
// been handled. A request that carries a token travels only over https, only
// to a server whose key is pinned; every request asks for TLS 1.2 or later
// with a verified peer and follows no redirect. A reply larger than its limit,
// a request on which nothing has moved for a while, or one that runs past the
// time its load is given (ReplyLimit::times, ReplyLimit::uploadTimes), fails.
// Without a failure callback a failure shows "Network Error".
class HttpClient
{
    Q_DECLARE_TR_FUNCTIONS(HttpClient)

public:
    using SuccessCallback = std::function<void(const QString &text)>;
    using FailCallback = std::function<void(const QString &error, int code)>;

    explicit HttpClient(const QString &url);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    HttpClient &addParam(const QString &name, const QVariant &value);
    HttpClient &addParams(const QVariantMap &params); // in key order
    HttpClient &addHeader(const QString &name, const QString &value); // a later value replaces
    HttpClient &onSuccess(SuccessCallback callback);
    HttpClient &onFail(FailCallback callback);
    // The largest reply taken; ReplyLimit::Json unless set. It also sets how long
    // the request may take (ReplyLimit::times).
    HttpClient &limitReply(qint64 maxBytes);
    // How long a request may go without a byte moving; as its load allows unless set.
    HttpClient &timeout(int milliseconds);

    void get();
    void post();

    // Stores the file under prefix + a generated name ("yyyyMMdd_hhmmss_" +
    // 5 letters + "." + the last three characters of its name) through the
    // object store's form upload. The file is read whole first and that copy
    // is sent. A file that cannot be opened sends nothing and calls nothing
    // back; one that cannot be read whole fails.
    void uploadTimestamped(const QString &filePath, const QString &bucket, const QString &prefix);
    // Stores folder/test.pdb (a name ending in "pdb") or folder/test.png (any
    // other name) under prefix + name. folder is the caller's private folder.
    void uploadSavePair(const QString &name, const QString &bucket, const QString &prefix,
                        const QString &folder);

    // The whole reply decoded with the named character set (UTF-8 when
    // unknown), line ends kept.
    static QString readReply(QNetworkReply *reply, const QString &charset);

    // The message a request without a failure callback shows when it fails.
    static void showDefaultFailure();

private:
    struct State;
    class Request;
    friend class Request;

    enum class Verb { Get, Post };
    void send(Verb verb);
    void sendUpload(const QString &saveKey, const QString &bucket,
                    const QByteArray &fileDisposition, const QByteArray &content);
    // Reports a failure from the event loop, like any other.
    void failLater(const QString &error, int code);
    // Sends the request, or reports refusal through the failure path.
    void start(std::unique_ptr<Request> request, const QString &url, Verb verb,
               const QByteArray &body, QHttpMultiPart *multipart, qint64 uploadBytes = 0);
    static void handleFinished(QNetworkReply *reply, Request &request);

    std::unique_ptr<State> d;
};
