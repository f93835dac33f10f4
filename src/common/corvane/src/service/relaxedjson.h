#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

// The nesting service speaks a relaxed JSON: keys stand without quotation marks
// and run to the next ":", objects carry a comma after every member, booleans
// are written "T"/"F", and "nil" and comma-terminated D-strings are accepted.
// Reading and writing are deliberately not mirror images; see the comments in
// the source for where they differ.
class RelaxedJsonParser
{
public:
    // Parses UTF-8 text. On failure returns a null document and fills error with
    // the code (QJsonParseError's numbering) and the byte offset where parsing stopped.
    static QJsonDocument parse(const QByteArray &text, QJsonParseError *error = nullptr);

    static constexpr int maxDepth = 1024;
};

class RelaxedJsonWriter
{
public:
    // Compact text of the document; empty for a null document.
    static QByteArray write(const QJsonDocument &document);
    // The escaped form of a string as it stands between quotation marks (or as a key).
    static QByteArray escape(const QString &text);
};

// Builds the parameter object of a request.
class CommandParameter
{
public:
    CommandParameter() = default;
    virtual ~CommandParameter();

    void insert(const QString &key, const QJsonValue &value);
    const QJsonObject &object() const { return m_object; }
    // Empty for an object without members, else the writer's text of the object.
    QString toString() const;

private:
    QJsonObject m_object;
};
