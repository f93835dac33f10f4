#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

// Replies are read whole into memory, so each has a ceiling fitting what it
// carries: a server that sends more, or never stops, fails the request instead
// of exhausting memory.
namespace ReplyLimit {

// Answers of the service: JSON texts, lists, settings, upload answers.
constexpr qint64 Json = 16 * 1024 * 1024;
// Thumbnails, album pictures, pictures back from the image server.
constexpr qint64 Picture = 64 * 1024 * 1024;
// Stored designs (SVG text, or its Base64 behind a short header).
constexpr qint64 Design = 256 * 1024 * 1024;

// Aborts reply once it announces or delivers more than maxBytes. Connect it
// before the event loop runs again.
void watch(QNetworkReply *reply, qint64 maxBytes);
// True when watch() aborted the reply.
bool exceeded(const QNetworkReply *reply);
// The reply's error text; for a reply past its limit, a text that says so.
QString errorText(const QNetworkReply *reply);

} // namespace ReplyLimit
