#include "model/svgelementstyle.h"

#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgurlrefs.h"

namespace {

bool isBlankOrLineEnd(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

// Where one rule of a sheet lies: its selector list (after the leading '.')
// and the braces of its declaration block.
struct RuleSpan
{
    int selectorStart;
    int selectorEnd;
    int open;
    int close;
};

// Calls visit(RuleSpan) for each rule of the sheet, in order. Only class
// selectors start a rule; everything else is passed over one character at a
// time. The scan ends at a rule whose block never opens or closes.
template<typename Visit> void scanClassRules(const QString &text, Visit visit)
{
    const int size = text.size();
    int i = 0;
    while (true) {
        while (i < size && isBlankOrLineEnd(text.at(i)))
            ++i;
        if (i >= size)
            return;
        if (text.at(i) != QLatin1Char('.')) {
            ++i;
            continue;
        }
        RuleSpan span;
        span.selectorStart = i + 1;
        span.selectorEnd = span.selectorStart;
        while (span.selectorEnd < size && !isBlankOrLineEnd(text.at(span.selectorEnd))
               && text.at(span.selectorEnd) != QLatin1Char('{'))
            ++span.selectorEnd;
        span.open = text.indexOf(QLatin1Char('{'), span.selectorEnd);
        if (span.open < 0)
            return;
        span.close = text.indexOf(QLatin1Char('}'), span.open);
        if (span.close < 0)
            return;
        visit(span);
        i = span.close + 1;
    }
}

// The sheet with its class selectors renamed and the "url(#id)" references of
// its declaration blocks rewritten. Scans as CSVGElementStyle::parseSheet does,
// so a reread finds the renamed rules; text outside the blocks is copied.
QString rewriteSheet(const QString &text, const QMap<QString, QString> &renamedClasses,
                     const CSVGUrlRefs::RenamedIds &renamedIds)
{
    QString result;
    int copied = 0;
    scanClassRules(text, [&](const RuleSpan &span) {
        QStringList pieces = text.mid(span.selectorStart, span.selectorEnd - span.selectorStart)
                                 .split(QLatin1Char(','));
        for (QString &piece : pieces) {
            const bool dotted = piece.startsWith(QLatin1Char('.'));
            const auto it = renamedClasses.constFind(dotted ? piece.mid(1) : piece);
            if (it != renamedClasses.constEnd())
                piece = (dotted ? QStringLiteral(".") : QString()) + it.value();
        }
        result += text.midRef(copied, span.selectorStart - copied);
        result += pieces.join(QLatin1Char(','));
        result += text.midRef(span.selectorEnd, span.open + 1 - span.selectorEnd);
        result += CSVGUrlRefs::rewriteUrlRefs(text.mid(span.open + 1, span.close - span.open - 1),
                                              renamedIds);
        copied = span.close;
    });
    result += text.midRef(copied);
    return result;
}

} // namespace

CSVGElementStyle::CSVGElementStyle(CSVGDocument *document)
    : CSVGElement(document, QStringLiteral("style"), CSVGElementTag::Style)
{
    if (document)
        document->addStyleElement(this);
}

CSVGElementStyle::~CSVGElementStyle()
{
    if (document())
        document()->removeStyleElement(this);
}

std::unique_ptr<CSVGElement> CSVGElementStyle::duplicate(bool deep)
{
    std::unique_ptr<CSVGElement> result = CSVGElement::duplicate(deep);
    if (auto *style = dynamic_cast<CSVGElementStyle *>(result.get())) {
        for (const auto &rule : m_rules)
            style->addRule(rule->copy());
    }
    return result;
}

void CSVGElementStyle::textChanged()
{
    QString sheet = text();
    for (const CSVGElement *child : childElements()) {
        if (child->tagId() != CSVGElementTag::CData)
            continue;
        QString section = child->text();
        section.remove(QStringLiteral("<![CDATA["));
        section.remove(QStringLiteral("]]>"));
        sheet += section;
    }
    parseSheet(sheet);
}

QList<CSVGStyleRule *> CSVGElementStyle::rules() const
{
    QList<CSVGStyleRule *> list;
    list.reserve(static_cast<int>(m_rules.size()));
    for (const auto &rule : m_rules)
        list.append(rule.get());
    return list;
}

CSVGStyleRule *CSVGElementStyle::findRule(const QString &name) const
{
    return m_ruleIndex.value(name, nullptr);
}

CSVGStyleRule *CSVGElementStyle::addRule(std::unique_ptr<CSVGStyleRule> rule)
{
    CSVGStyleRule *added = rule.get();
    m_rules.push_back(std::move(rule));
    if (!m_ruleIndex.contains(added->name()))
        m_ruleIndex.insert(added->name(), added);
    return added;
}

void CSVGElementStyle::reindexRules()
{
    m_ruleIndex.clear();
    for (const auto &rule : m_rules) {
        if (!m_ruleIndex.contains(rule->name()))
            m_ruleIndex.insert(rule->name(), rule.get());
    }
}

void CSVGElementStyle::parseSheet(const QString &text)
{
    scanClassRules(text, [&](const RuleSpan &span) {
        const QString declarations = text.mid(span.open + 1, span.close - span.open - 1);
        const QStringList selectors
            = CSVGConfig::split(text.mid(span.selectorStart, span.selectorEnd - span.selectorStart),
                                QStringLiteral(","));
        for (QString name : selectors) {
            if (name.startsWith(QLatin1Char('.')))
                name.remove(0, 1);
            if (name.isEmpty())
                continue;
            CSVGStyleRule *rule = document() ? document()->findStyleRule(name) : findRule(name);
            if (!rule) {
                auto made = std::make_unique<CSVGStyleRule>();
                made->setName(name);
                rule = addRule(std::move(made));
            }
            rule->parseDeclarations(declarations);
        }
    });
}

void CSVGElementStyle::rewriteSheetText(const QMap<QString, QString> &renamedClasses,
                                        const CSVGUrlRefs::RenamedIds &renamedIds)
{
    const QString own = text();
    const QString rewritten = rewriteSheet(own, renamedClasses, renamedIds);
    if (rewritten != own)
        setText(rewritten, true);
    for (CSVGElement *child : childElements()) {
        if (child->tagId() != CSVGElementTag::CData)
            continue;
        const QString section = child->text();
        const QString rewrittenSection = rewriteSheet(section, renamedClasses, renamedIds);
        if (rewrittenSection != section)
            child->setText(rewrittenSection, true);
    }
}
