#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Assembles one XML element with its attributes and children and writes it as
// text, for the fill fragments of the gradient and pattern dialogs. It only
// writes: values are taken as finished texts and nothing is escaped.
class CSVGXmlNode
{
public:
    CSVGXmlNode() = default;
    explicit CSVGXmlNode(const QString &tag);

    void setTagName(const QString &tag);
    // A name set again moves to the end of the attribute order.
    void setAttribute(const QString &name, const QString &value);
    // Appends a copy; later changes to child do not reach it.
    void appendChild(const CSVGXmlNode &child);

    // The element and its subtree: a line feed after every start tag and every
    // end tag, never a self-closing tag (the nodes hold no text content). The layout
    // attributes "boxx", "boxy", "boxwidth" and "boxheight" are held but not
    // written.
    QString toString() const;

    QString tagName() const { return m_tag; }
    QStringList attributeNames() const { return m_names; }
    QString attribute(const QString &name) const;

private:
    void write(QString &out) const;

    QVector<CSVGXmlNode> m_children;
    QString m_tag;
    QStringList m_names;
    QStringList m_values;
};
