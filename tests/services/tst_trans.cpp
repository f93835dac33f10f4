#include "services/trans.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

namespace {

using Entries = QList<QPair<QString, QString>>;
using Files = QMap<QString, QByteArray>;

QByteArray languageFile(const QString &lang, const Entries &entries)
{
    QJsonArray trans;
    for (const auto &entry : entries)
        trans.append(QJsonObject { { QStringLiteral("key"), entry.first },
                                   { QStringLiteral("value"), entry.second } });
    return QJsonDocument(
               QJsonObject { { QStringLiteral("lang"), lang }, { QStringLiteral("trans"), trans } })
        .toJson();
}

void writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

const QString kChinese = QStringLiteral("简体中文");

} // namespace

class tst_Trans : public QObject
{
    Q_OBJECT

private slots:
    void loadFolder_data();
    void loadFolder();
    void sameLanguageInTwoFiles();
    void emptyAndMissingTranslations();
    void signalsOnlyOnChange();
    void badInputKeepsTables();
    void lookupThroughQt();
    void qmlRetranslates();
};

void tst_Trans::loadFolder_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("translated"); // of "Machine" in the current language

    const QByteArray chinese
        = languageFile(kChinese, { { QStringLiteral("Machine"), QStringLiteral("机器") } });
    const QByteArray english = languageFile(
        QStringLiteral("English"), { { QStringLiteral("Machine"), QStringLiteral("Machine") } });
    const QByteArray russian = languageFile(
        QStringLiteral("Russian"), { { QStringLiteral("Machine"), QStringLiteral("Станок") } });

    QTest::newRow("Chinese and English")
        << Files { { "language_en.json", english }, { "language_zh.json", chinese } }
        << QStringList { kChinese, QStringLiteral("English") } << kChinese
        << QStringLiteral("机器");
    QTest::newRow("Russian only") << Files { { "language_ru.json", russian } }
                                  << QStringList { QStringLiteral("Russian"),
                                                   QStringLiteral("English") }
                                  << QStringLiteral("Russian") << QStringLiteral("Станок");
    // The list puts Thai before Korean; the current language prefers Korean.
    QTest::newRow("both preference orders")
        << Files { { "language_ko.json",
                     languageFile(QStringLiteral("Korean"),
                                  { { QStringLiteral("Machine"), QStringLiteral("기계") } }) },
                   { "language_th.json",
                     languageFile(QStringLiteral("Thai"),
                                  { { QStringLiteral("Machine"), QStringLiteral("เครื่อง") } }) },
                   { "language_de.json",
                     languageFile(QStringLiteral("German"),
                                  { { QStringLiteral("Machine"), QStringLiteral("Maschine") } }) } }
        << QStringList { QStringLiteral("Thai"), QStringLiteral("Korean"),
                         QStringLiteral("English"), QStringLiteral("German") }
        << QStringLiteral("Korean") << QStringLiteral("기계");
    QTest::newRow("German before English")
        << Files { { "language_de.json",
                     languageFile(QStringLiteral("German"),
                                  { { QStringLiteral("Machine"), QStringLiteral("Maschine") } }) },
                   { "language_en.json", english } }
        << QStringList { QStringLiteral("English"), QStringLiteral("German") }
        << QStringLiteral("German") << QStringLiteral("Maschine");
    QTest::newRow("no language file")
        << Files { { "language_x.json", "not json {" }, { "other.json", english } } << QStringList()
        << QStringLiteral("English") << QStringLiteral("Machine");
}

void tst_Trans::loadFolder()
{
    QFETCH(Files, files);
    QFETCH(QStringList, languages);
    QFETCH(QString, current);
    QFETCH(QString, translated);

    QTemporaryDir dir;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(dir, it.key(), it.value());
    Trans trans;
    QSignalSpy loaded(&trans, &Trans::folderLoaded);
    trans.loadFolder(dir.path());
    QCOMPARE(trans.languages(), languages);
    QCOMPARE(trans.currentLang(), current);
    QCOMPARE(trans.trans(QStringLiteral("Machine")), translated);
    QCOMPARE(trans.transString(), QString());
    QCOMPARE(loaded.count(), 1);

    // An English table made from another language translates its texts to themselves.
    trans.setCurrentLang(QStringLiteral("English"));
    QCOMPARE(trans.trans(QStringLiteral("Machine")), QStringLiteral("Machine"));
}

void tst_Trans::sameLanguageInTwoFiles()
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("language_a.json"),
              languageFile(QStringLiteral("Russian"),
                           { { QStringLiteral("Cut"), QStringLiteral("Резать") },
                             { QStringLiteral("Both"), QStringLiteral("first") } }));
    writeFile(dir, QStringLiteral("language_b.json"),
              languageFile(QStringLiteral("Russian"),
                           { { QStringLiteral("Save"), QStringLiteral("Сохранить") },
                             { QStringLiteral("Both"), QStringLiteral("second") },
                             { QStringLiteral("Save"), QStringLiteral("Сохранить!") } }));
    Trans trans;
    trans.loadFolder(dir.path());
    QCOMPARE(trans.languages(),
             (QStringList { QStringLiteral("Russian"), QStringLiteral("English") }));
    QCOMPARE(trans.trans(QStringLiteral("Cut")), QStringLiteral("Резать"));
    // Later entries win, within a file and across files of one language.
    QCOMPARE(trans.trans(QStringLiteral("Save")), QStringLiteral("Сохранить!"));
    QCOMPARE(trans.trans(QStringLiteral("Both")), QStringLiteral("second"));
}

void tst_Trans::emptyAndMissingTranslations()
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("language_en.json"),
              languageFile(QStringLiteral("English"),
                           { { QStringLiteral("Machine"), QStringLiteral("Cutter") },
                             { QStringLiteral("Blank"), QString() } }));
    Trans trans;
    trans.loadFolder(dir.path());
    QCOMPARE(trans.currentLang(), QStringLiteral("English"));
    QCOMPARE(trans.trans(QStringLiteral("Machine")), QStringLiteral("Cutter"));
    QCOMPARE(trans.trans(QStringLiteral("Missing")), QStringLiteral("Missing"));
    QCOMPARE(trans.trans(QStringLiteral("Blank")), QString());
    // The translator entry point answers the empty text, never a null one.
    const QString blank = trans.translate("Ctx", "Blank");
    QVERIFY(blank.isEmpty());
    QVERIFY(!blank.isNull());

    // A language without a table answers every source text.
    trans.setCurrentLang(QStringLiteral("Klingon"));
    QCOMPARE(trans.trans(QStringLiteral("Machine")), QStringLiteral("Machine"));
}

void tst_Trans::signalsOnlyOnChange()
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("language_zh.json"),
              languageFile(kChinese, { { QStringLiteral("Machine"), QStringLiteral("机器") } }));
    Trans trans;
    QSignalSpy languages(&trans, &Trans::languagesChanged);
    QSignalSpy current(&trans, &Trans::currentLangChanged);
    QSignalSpy loaded(&trans, &Trans::langLoaded);

    trans.loadFolder(dir.path());
    QCOMPARE(languages.count(), 1);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.at(0).at(0).toString(), kChinese);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.at(0).at(0).toString(), kChinese);

    trans.setCurrentLang(kChinese);
    trans.loadFolder(dir.path());
    QCOMPARE(languages.count(), 1);
    QCOMPARE(current.count(), 1);

    // A language chosen by the user gives way to the preference on the next folder load.
    trans.setCurrentLang(QStringLiteral("English"));
    QCOMPARE(current.count(), 2);
    trans.loadFolder(dir.path());
    QCOMPARE(current.count(), 3);
    QCOMPARE(trans.currentLang(), kChinese);
}

void tst_Trans::badInputKeepsTables()
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("language_zh.json"),
              languageFile(kChinese, { { QStringLiteral("Machine"), QStringLiteral("机器") } }));
    writeFile(dir, QStringLiteral("junk.json"), "{\"lang\": ");
    writeFile(dir, QStringLiteral("array.json"), "[{\"lang\": \"Thai\"}]");
    writeFile(dir, QStringLiteral("nolang.json"),
              "{\"trans\": [{\"key\": \"Machine\", \"value\": \"x\"}]}");
    Trans trans;
    trans.loadFolder(dir.path());
    QSignalSpy languages(&trans, &Trans::languagesChanged);
    QSignalSpy current(&trans, &Trans::currentLangChanged);

    for (const char *name : { "junk.json", "array.json", "nolang.json", "missing.json" }) {
        QString lang = QStringLiteral("stale");
        QVERIFY2(!trans.load(lang, dir.filePath(QString::fromLatin1(name))), name);
        QVERIFY2(lang.isEmpty(), name);
    }
    trans.loadFolder(dir.filePath(QStringLiteral("no such folder")));
    QCOMPARE(languages.count(), 0);
    QCOMPARE(current.count(), 0);
    QCOMPARE(trans.languages(), (QStringList { kChinese, QStringLiteral("English") }));
    QCOMPARE(trans.trans(QStringLiteral("Machine")), QStringLiteral("机器"));
}

void tst_Trans::lookupThroughQt()
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("language_zh.json"),
              languageFile(kChinese, { { QStringLiteral("Machine"), QStringLiteral("机器") } }));
    Trans trans;
    trans.attachToQml(nullptr, dir.path());
    // Context, disambiguation and count play no part.
    QCOMPARE(QCoreApplication::translate("CMainFrame", "Machine"), QStringLiteral("机器"));
    QCOMPARE(QCoreApplication::translate("Other", "Machine", "noun", 3), QStringLiteral("机器"));
    QCOMPARE(QCoreApplication::translate("CMainFrame", "Unknown"), QStringLiteral("Unknown"));
}

void tst_Trans::qmlRetranslates()
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("language_zh.json"),
              languageFile(kChinese, { { QStringLiteral("Machine"), QStringLiteral("机器") } }));
    writeFile(dir, QStringLiteral("language_ru.json"),
              languageFile(QStringLiteral("Russian"),
                           { { QStringLiteral("Machine"), QStringLiteral("Станок") } }));
    QQmlEngine engine;
    Trans trans;
    trans.attachToQml(engine.rootContext(), dir.path());
    QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("trans")).value<QObject *>(),
             &trans);

    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property string label: qsTr(\"Machine\") + trans.transString\n"
                      "  property var names: trans.languages\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("label").toString(), QStringLiteral("机器"));

    // Switching from QML re-evaluates every qsTr binding.
    trans.setProperty("currentLang", QStringLiteral("Russian"));
    QCOMPARE(object->property("label").toString(), QStringLiteral("Станок"));
}

ZORBIX_TEST_MAIN(tst_Trans)
#include "tst_trans.moc"
