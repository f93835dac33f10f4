#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Replaces the file at path by the text (UTF-8) in one step: the text goes to
// a temporary file beside it, which takes the file's place only once it was
// written whole. Until then, and after any failure, the old file stays as it
// was. errorText (when given) receives the system's reason for a failure.
bool writeFileAtomically(const QString &path, const QString &text, QString *errorText = nullptr);
// The same for bytes as they are.
bool writeFileAtomically(const QString &path, const QByteArray &bytes,
                         QString *errorText = nullptr);
// The same for what write puts on the device it is given, piece by piece;
// write returns false when it could not write all of it.
bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write,
                         QString *errorText = nullptr);
