#include "document/svgdocument.h"
#include "model/svgelementstyle.h"
#include "model/svgstylerule.h"
#include "support/testenvironment.h"

#include <QRegularExpression>

namespace {

CSVGElementStyle *addSheet(CSVGDocument &doc, const QString &text)
{
    std::unique_ptr<CSVGElement> element = doc.createElement(QStringLiteral("style"));
    auto *style = dynamic_cast<CSVGElementStyle *>(element.get());
    if (!style || !doc.getRootElement()->appendChild(style, true, false))
        return nullptr;
    element.release();
    style->setText(text, false);
    style->textChanged();
    return style;
}

// "name=value" pairs in property order, joined by ";".
QString propertiesText(const CSVGStyleRule &rule)
{
    QStringList pairs;
    const QMap<QString, QString> &properties = rule.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    return pairs.join(QLatin1Char(';'));
}

// "name{properties}" for every rule of the sheet, in order.
QString rulesText(const CSVGElementStyle *style)
{
    QStringList rules;
    for (const CSVGStyleRule *rule : style->rules())
        rules << rule->name() + QLatin1Char('{') + propertiesText(*rule) + QLatin1Char('}');
    return rules.join(QLatin1Char(' '));
}

} // namespace

class tst_SvgStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void parseDeclarations_data();
    void parseDeclarations();
    void parseSheet_data();
    void parseSheet();
    void ruleTextIsTheBlockBetweenBraces();
    void sheetTextIncludesCharacterData();
    void reparsingNeverRemovesRules();
    void renameGivesFreshNames();
    void urlReferences();
    void duplicateCopiesRules();
};

void tst_SvgStyleSheet::parseDeclarations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("properties");

    QTest::newRow("trimmed") << "fill:#FF0000; stroke : #0000FF ;"
                             << "fill=#FF0000;stroke=#0000FF";
    QTest::newRow("blank inside value") << "font-family: Times New Roman;"
                                        << "font-family=Times New Roman";
    QTest::newRow("tab ends value") << "fill:red\tstroke:blue"
                                    << "fill=red;stroke=blue";
    QTest::newRow("line ends") << "\r\n fill:red\r\n stroke:blue\n"
                               << "fill=red;stroke=blue";
    QTest::newRow("later wins") << "fill:red;fill:blue"
                                << "fill=blue";
    QTest::newRow("ordered by name") << "stroke:#000000;fill:none;opacity:0.5"
                                     << "fill=none;opacity=0.5;stroke=#000000";
    QTest::newRow("tail without colon ignored") << "fill:#FF0000;stroke"
                                                << "fill=#FF0000";
    QTest::newRow("name runs past semicolon") << "a;b:c"
                                              << "a;b=c";
    QTest::newRow("url") << "fill:url(#g1);"
                         << "fill=url(#g1)";
    QTest::newRow("empty value") << "fill:;stroke:red"
                                 << "fill=;stroke=red";
    QTest::newRow("blank") << "   "
                           << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_SvgStyleSheet::parseDeclarations()
{
    QFETCH(QString, text);
    QFETCH(QString, properties);

    CSVGStyleRule rule;
    rule.parseDeclarations(QStringLiteral("old:value"));
    rule.parseDeclarations(text);
    QCOMPARE(propertiesText(rule), properties);
    QCOMPARE(rule.text(), text);
}

void tst_SvgStyleSheet::parseSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("rules");

    QTest::newRow("one rule") << ".st0{fill:#FF0000;stroke:#000000;stroke-width:0.5}"
                              << "st0{fill=#FF0000;stroke=#000000;stroke-width=0.5}";
    QTest::newRow("selector list") << ".a,.b{fill:#FF0000}"
                                   << "a{fill=#FF0000} b{fill=#FF0000}";
    QTest::newRow("list ends at blank") << ".a, .b{fill:#FF0000}"
                                        << "a{fill=#FF0000}";
    QTest::newRow("blank before brace") << ".a {fill:#FF0000}"
                                        << "a{fill=#FF0000}";
    QTest::newRow("empty pieces") << ".a,,.b,{fill:red}"
                                  << "a{fill=red} b{fill=red}";
    QTest::newRow("no name") << ".{fill:red}"
                             << "";
    QTest::newRow("element selector") << "rect{fill:#FF0000}"
                                      << "";
    QTest::newRow("id selector") << "#id{fill:#FF0000}"
                                 << "";
    QTest::newRow("several blocks") << "\n.a{fill:red}\n\t.b{stroke:blue}\n"
                                    << "a{fill=red} b{stroke=blue}";
    QTest::newRow("same class twice") << ".a{fill:red}.a{stroke:blue}"
                                      << "a{stroke=blue}";
    QTest::newRow("dot without brace") << ".a{fill:red}.b"
                                       << "a{fill=red}";
    QTest::newRow("brace not closed") << ".a{fill:red} .b{fill:blue"
                                      << "a{fill=red}";
    QTest::newRow("inside other text") << "/* x */ @media print { .p{fill:red} }"
                                       << "p{fill=red}";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_SvgStyleSheet::parseSheet()
{
    QFETCH(QString, sheet);
    QFETCH(QString, rules);

    CSVGDocument doc;
    CSVGElementStyle *style = addSheet(doc, sheet);
    QVERIFY(style);
    QCOMPARE(rulesText(style), rules);
}

void tst_SvgStyleSheet::ruleTextIsTheBlockBetweenBraces()
{
    CSVGDocument doc;
    CSVGElementStyle *style = addSheet(doc, QStringLiteral(".st0{ fill:#FF0000;\n}"));
    QCOMPARE(style->findRule(QStringLiteral("st0"))->text(), QStringLiteral(" fill:#FF0000;\n"));
    // Names are compared exactly.
    QCOMPARE(style->findRule(QStringLiteral("ST0")), nullptr);
    QCOMPARE(style->findRule(QStringLiteral("st")), nullptr);
}

void tst_SvgStyleSheet::sheetTextIncludesCharacterData()
{
    CSVGDocument doc;
    CSVGElementStyle *style = addSheet(doc, QString());
    auto addChild = [&](const QString &tag, const QString &text) {
        std::unique_ptr<CSVGElement> child = doc.createElement(tag);
        child->setText(text, false);
        QVERIFY(style->appendChild(child.release(), true, false));
    };
    addChild(QStringLiteral("[CDATA["), QStringLiteral("<![CDATA[.c{fill:#00FF00}]]>"));
    addChild(QStringLiteral("comment_node"), QStringLiteral("<!-- .x{fill:red} -->"));
    addChild(QStringLiteral("[CDATA["), QStringLiteral("<![CDATA[.d{stroke:#000000}]]>"));
    style->setText(QStringLiteral(".a{fill:#FF0000}"), false);
    style->textChanged();
    QCOMPARE(rulesText(style), QStringLiteral("a{fill=#FF0000} c{fill=#00FF00} d{stroke=#000000}"));
}

void tst_SvgStyleSheet::reparsingNeverRemovesRules()
{
    CSVGDocument doc;
    CSVGElementStyle *first = addSheet(doc, QStringLiteral(".a{fill:#FF0000}.b{fill:#0000FF}"));
    first->setText(QStringLiteral(".a{stroke:#000000}"), false);
    first->textChanged();
    QCOMPARE(rulesText(first), QStringLiteral("a{stroke=#000000} b{fill=#0000FF}"));

    // A second sheet re-parses the first sheet's rule of the same name.
    CSVGElementStyle *second = addSheet(doc, QStringLiteral(".b{fill:none}.e{fill:red}"));
    QCOMPARE(rulesText(first), QStringLiteral("a{stroke=#000000} b{fill=none}"));
    QCOMPARE(rulesText(second), QStringLiteral("e{fill=red}"));
}

void tst_SvgStyleSheet::renameGivesFreshNames()
{
    CSVGStyleRule first;
    first.setName(QStringLiteral("st0"));
    first.parseDeclarations(QStringLiteral("fill:#FF0000"));
    CSVGStyleRule second;
    second.setName(QStringLiteral("st1"));

    QMap<QString, QString> renamed;
    first.rename(renamed);
    second.rename(renamed);
    const QRegularExpression form(QStringLiteral("^st\\d{10}\\d+$"));
    QVERIFY2(form.match(first.name()).hasMatch(), qPrintable(first.name()));
    QVERIFY2(form.match(second.name()).hasMatch(), qPrintable(second.name()));
    QVERIFY(first.name() != second.name());
    QCOMPARE(renamed.value(QStringLiteral("st0")), first.name());
    QCOMPARE(renamed.value(QStringLiteral("st1")), second.name());
    QCOMPARE(first.text(), QStringLiteral("fill:#FF0000"));
    QCOMPARE(propertiesText(first), QStringLiteral("fill=#FF0000"));
}

void tst_SvgStyleSheet::urlReferences()
{
    CSVGStyleRule rule;
    rule.parseDeclarations(QStringLiteral("fill:url(#g1)"));
    QCOMPARE(rule.urlRefs(), QStringList { QStringLiteral("g1") });
    rule.replaceUrlRef(QStringLiteral("g1"), QStringLiteral("g7"));
    QCOMPARE(rule.text(), QStringLiteral("fill:url(#g7)"));
    QCOMPARE(rule.properties().value(QStringLiteral("fill")), QStringLiteral("url(#g7)"));
    QCOMPARE(rule.urlRefs(), QStringList { QStringLiteral("g7") });

    // Only whole ids are replaced.
    rule.parseDeclarations(QStringLiteral("fill:url(#g12);stroke:url(#g1)"));
    rule.replaceUrlRef(QStringLiteral("g1"), QStringLiteral("x"));
    QCOMPARE(rule.text(), QStringLiteral("fill:url(#g12);stroke:url(#x)"));

    // Only "fill" is reported.
    QCOMPARE(rule.urlRefs(), QStringList { QStringLiteral("g12") });
    rule.parseDeclarations(QStringLiteral("stroke:url(#g1);fill:#FF0000"));
    QVERIFY(rule.urlRefs().isEmpty());
    rule.parseDeclarations(QStringLiteral("fill:url"));
    QVERIFY(rule.urlRefs().isEmpty());
}

void tst_SvgStyleSheet::duplicateCopiesRules()
{
    CSVGDocument doc;
    CSVGElementStyle *style = addSheet(doc, QStringLiteral(".a{fill:red}.b{stroke:blue}"));
    std::unique_ptr<CSVGElement> copy = style->duplicate(true);
    auto *copiedStyle = dynamic_cast<CSVGElementStyle *>(copy.get());
    QVERIFY(copiedStyle);
    QCOMPARE(copiedStyle->id(), style->id());
    QCOMPARE(copiedStyle->text(), style->text());
    QCOMPARE(rulesText(copiedStyle), rulesText(style));
    // The copies are rules of their own.
    copiedStyle->findRule(QStringLiteral("a"))->parseDeclarations(QStringLiteral("fill:none"));
    QCOMPARE(propertiesText(*style->findRule(QStringLiteral("a"))), QStringLiteral("fill=red"));

    std::unique_ptr<CSVGStyleRule> ruleCopy = style->findRule(QStringLiteral("b"))->copy();
    QCOMPARE(ruleCopy->name(), QStringLiteral("b"));
    QCOMPARE(ruleCopy->text(), QStringLiteral("stroke:blue"));
    QCOMPARE(propertiesText(*ruleCopy), QStringLiteral("stroke=blue"));
}

ZORBIX_TEST_MAIN(tst_SvgStyleSheet)
#include "tst_svgstylesheet.moc"
