// A run that meets more foreign attribute names than 16 bits can number: no
// name may take over the id of another, or later designs write wrong names.
// In a test executable of its own, as it fills the process-wide name table.

#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "model/svgelementtag.h"
#include "model/svgrect.h"
#include "support/testenvironment.h"

class tst_ManyAttributeNames : public QObject
{
    Q_OBJECT

private slots:
    void namesKeepTheirIds();
};

void tst_ManyAttributeNames::namesKeepTheirIds()
{
    const int fontFamily = CSVGConfig::attributeId(QStringLiteral("font-family"));
    const int rx = CSVGConfig::attributeId(QStringLiteral("rx"));
    for (int i = 0; i < 65600; ++i)
        CSVGConfig::attributeId(QStringLiteral("x-foreign-%1").arg(i));

    const int note = CSVGConfig::attributeId(QStringLiteral("data-note"));
    QVERIFY(note != fontFamily);
    QVERIFY(note != rx);
    QCOMPARE(CSVGConfig::attributeName(note), QStringLiteral("data-note"));
    QCOMPARE(CSVGConfig::attributeId(QStringLiteral("font-family")), fontFamily);
    QCOMPARE(CSVGConfig::attributeId(QStringLiteral("x-foreign-0")),
             CSVGConfig::attributeId(QStringLiteral("x-foreign-0")));
    QVERIFY(CSVGConfig::attributeId(QStringLiteral("x-foreign-0"))
            != CSVGConfig::attributeId(QStringLiteral("x-foreign-65599")));

    CSVGElement element(nullptr, QStringLiteral("g"), CSVGElementTag::G);
    element.setAttribute(QStringLiteral("data-note"), QStringLiteral("keep"), false);
    element.setAttribute(QStringLiteral("font-family"), QStringLiteral("Sans"), false);
    QCOMPARE(element.getAttribute(QStringLiteral("data-note")), QStringLiteral("keep"));
    QCOMPARE(element.getAttribute(QStringLiteral("font-family")), QStringLiteral("Sans"));
    const CSVGNameSet names = element.attributeNames();
    QCOMPARE(names.count(QStringLiteral("data-note")), std::size_t(1));
    QCOMPARE(names.count(QStringLiteral("font-family")), std::size_t(1));
}

ZORBIX_TEST_MAIN(tst_ManyAttributeNames)
#include "tst_manyattributenames.moc"
