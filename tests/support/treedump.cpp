#include "support/treedump.h"

#include "model/svgelement.h"

namespace ZorbixTest {

namespace {

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

void dump(const CSVGElement *element, int level, TreeDumpOption option, QString &out)
{
    out += QString(level * 2, QLatin1Char(' ')) + element->tagName();
    for (const QString &name : element->attributeNames()) {
        if (option == DumpWithoutIds && name == QLatin1String("id"))
            continue;
        const QString value = element->getAttribute(name);
        if (!value.isEmpty())
            out += QLatin1Char(' ') + name + QLatin1Char('=') + quoted(value);
    }
    if (!element->text().isEmpty())
        out += QLatin1Char(' ') + quoted(element->text());
    out += QLatin1Char('\n');
    for (const CSVGElement *child : element->childElements())
        dump(child, level + 1, option, out);
}

} // namespace

QString dumpTree(const CSVGElement *element, TreeDumpOption option)
{
    QString out;
    if (element)
        dump(element, 0, option, out);
    return out;
}

} // namespace ZorbixTest
