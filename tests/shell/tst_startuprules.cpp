/*
 * Table-driven tests of the StartupRules functions: whether a system is supported, which font
 * family is chosen, whether the tutorial is visible and how a branding reply becomes a style
 * sheet. Qt Test runs each test once per row of its _data slot, and QFETCH hands over the values
 * of that row. The rules are called directly with given values, so no window or service takes
 * part.
 */
#include "shell/startuprules.h"

#include "support/testenvironment.h"

#include <QJsonValue>
#include <QtTest>

class tst_StartupRules : public QObject
{
    Q_OBJECT

private slots:
    // A _data slot is matched to its test by name; under another name the QFETCH calls would find
    // no data. Column names and types must match the QFETCH lines too.
    void systemSupported_data();
    void systemSupported();
    void fontFamily_data();
    void fontFamily();
    void tutorialVisible_data();
    void tutorialVisible();
    void brandingStyleSheet_data();
    void brandingStyleSheet();
};

void tst_StartupRules::systemSupported_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("major");
    QTest::addColumn<bool>("supported");
    QTest::newRow("Windows 8") << int(QOperatingSystemVersion::Windows) << 8 << false;
    QTest::newRow("Windows 10") << int(QOperatingSystemVersion::Windows) << 10 << true;
    QTest::newRow("Windows 11") << int(QOperatingSystemVersion::Windows) << 11 << true;
    // Other systems number their versions their own way; below 10 is no refusal there.
    QTest::newRow("Android 9") << int(QOperatingSystemVersion::Android) << 9 << true;
    // Version 6 is below the refused Windows 8, so this row shows that the limit depends on the
    // system's type and not on the number alone.
    QTest::newRow("unknown (Linux)") << int(QOperatingSystemVersion::Unknown) << 6 << true;
}

void tst_StartupRules::systemSupported()
{
    QFETCH(int, type);
    QFETCH(int, major);
    QFETCH(bool, supported);
    const QOperatingSystemVersion system(QOperatingSystemVersion::OSType(type), major);
    QCOMPARE(StartupRules::systemSupported(system), supported);
}

void tst_StartupRules::fontFamily_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("family");
    // The name must match exactly: the Chinese name is taken, while the English name of the same
    // font falls back to Arial. Arial is the answer even when the list does not hold it.
    QTest::newRow("present") << QStringList { "Arial", "微软雅黑" } << "微软雅黑";
    QTest::newRow("absent") << QStringList { "WenQuanYi Micro Hei", "DejaVu Sans" } << "Arial";
    QTest::newRow("other spelling") << QStringList { "Microsoft YaHei" } << "Arial";
    QTest::newRow("none") << QStringList() << "Arial";
}

void tst_StartupRules::fontFamily()
{
    QFETCH(QStringList, families);
    QFETCH(QString, family);
    QCOMPARE(StartupRules::applicationFontFamily(families), family);
}

void tst_StartupRules::tutorialVisible_data()
{
    QTest::addColumn<QVariant>("videoAuth");
    QTest::addColumn<bool>("visible");
    QTest::newRow("before login") << QVariant() << false;
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("0") << QVariant(0) << false;
    // Text counts like the number it spells, plain or inside a QJsonValue, so "1" shows the
    // tutorial and "yes" does not.
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("text") << QVariant(QStringLiteral("yes")) << false;
    QTest::newRow("JSON 1") << QVariant(QJsonValue(1)) << true;
    QTest::newRow("JSON text 1") << QVariant(QJsonValue(QStringLiteral("1"))) << true;
    QTest::newRow("JSON null") << QVariant(QJsonValue()) << false;
}

void tst_StartupRules::tutorialVisible()
{
    QFETCH(QVariant, videoAuth);
    QFETCH(bool, visible);
    QCOMPARE(StartupRules::tutorialVisible(videoAuth), visible);
}

void tst_StartupRules::brandingStyleSheet_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("style");
    // The colour goes into the background unchanged; the white text and the 16px size are the same
    // for any colour.
    QTest::newRow("colour") << QByteArray(R"({"code":1,"data":{"page_btn_color":"#1E88E5"}})")
                            << "background-color:#1E88E5; color: rgb(255,255,255);font-size:16px";
    // Without a colour the whole style is empty, not a style with an empty background. The same
    // holds for a reply without data or one that is not JSON.
    QTest::newRow("empty colour") << QByteArray(R"({"code":1,"data":{"page_btn_color":""}})")
                                  << QString();
    QTest::newRow("no data") << QByteArray(R"({"code":1})") << QString();
    QTest::newRow("not json") << QByteArray("<html>") << QString();
}

void tst_StartupRules::brandingStyleSheet()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, style);
    QCOMPARE(StartupRules::brandingStyleSheet(reply), style);
}

ZORBIX_TEST_MAIN(tst_StartupRules)
#include "tst_startuprules.moc"
