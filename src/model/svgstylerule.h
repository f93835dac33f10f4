#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// One CSS class rule of a style sheet: ".name{declarations}". Only class
// selectors and "name: value" declarations are understood.
class CSVGStyleRule
{
public:
    CSVGStyleRule() = default;

    // A copy with the same name, text and properties.
    std::unique_ptr<CSVGStyleRule> copy() const;

    // The class name, without the leading ".".
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The declaration text as last parsed: everything between "{" and "}".
    QString text() const { return m_text; }
    // Property name to value, both trimmed, ordered by name.
    const QMap<QString, QString> &properties() const { return m_properties; }

    // Takes the text and refills the properties from it. A value ends at ";",
    // a tab or a line end, not at a blank ("Times New Roman" stays whole). A
    // tail without ":" is ignored.
    void parseDeclarations(const QString &text);
    // Gives the rule a fresh class name ("st" and a time stamp) and records
    // old name -> new name in the map.
    void rename(QMap<QString, QString> &renamed);
    // Every "url(#oldId)" of the declarations becomes "url(#newId)"; the
    // declarations are parsed again.
    void replaceUrlRef(const QString &oldId, const QString &newId);
    // The id that "fill" refers to through "url(", as a list of at most one.
    QStringList urlRefs() const;

private:
    QString m_name;
    QString m_text;
    QMap<QString, QString> m_properties;
};
