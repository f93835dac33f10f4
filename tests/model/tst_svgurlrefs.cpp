#include "model/svgurlrefs.h"
#include "support/testenvironment.h"

class tst_SvgUrlRefs : public QObject
{
    Q_OBJECT

private slots:
    void rewritesRenamedReferencesOnly_data();
    void rewritesRenamedReferencesOnly();
};

void tst_SvgUrlRefs::rewritesRenamedReferencesOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no reference") << QStringLiteral("#ff0000") << QStringLiteral("#ff0000");
    QTest::newRow("kept id") << QStringLiteral("url(#keep)") << QStringLiteral("url(#keep)");
    QTest::newRow("renamed id") << QStringLiteral("url(#a)") << QStringLiteral("url(#path7)");
    QTest::newRow("renamed between kept")
        << QStringLiteral("fill:url(#keep);stroke:url(#a);clip-path:url(#ab)")
        << QStringLiteral("fill:url(#keep);stroke:url(#path7);clip-path:url(#g2)");
    QTest::newRow("kept after renamed") << QStringLiteral("url(#a) url(#keep) tail")
                                        << QStringLiteral("url(#path7) url(#keep) tail");
    // A new id that is itself an old one is not renamed again.
    QTest::newRow("renamed into an old id")
        << QStringLiteral("url(#swap)") << QStringLiteral("url(#a)");
    QTest::newRow("unclosed after renamed")
        << QStringLiteral("url(#a) url(#ab") << QStringLiteral("url(#path7) url(#ab");
    QTest::newRow("unclosed alone") << QStringLiteral("url(#a") << QStringLiteral("url(#a");
    QTest::newRow("empty id") << QStringLiteral("url(#)") << QStringLiteral("url(#)");
}

void tst_SvgUrlRefs::rewritesRenamedReferencesOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const CSVGUrlRefs::RenamedIds renamed { { QStringLiteral("a"), QStringLiteral("path7") },
                                            { QStringLiteral("ab"), QStringLiteral("g2") },
                                            { QStringLiteral("swap"), QStringLiteral("a") } };
    QCOMPARE(CSVGUrlRefs::rewriteUrlRefs(text, renamed), expected);
}

ZORBIX_TEST_MAIN(tst_SvgUrlRefs)
#include "tst_svgurlrefs.moc"
