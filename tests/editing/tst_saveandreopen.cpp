// A design saved (through the SVG writer, to a file) and opened again any
// number of times comes back the same: same place, same attribute values,
// same texts.

#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgelementshape.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString savedText(CSVGDocument &document)
{
    QString out;
    SvgWriter::exportSvgDocument(document, out, CSVGRect(), 0, 0.0, 0, 0, false);
    return out;
}

// Saves the document to the file and opens the file into it again.
bool saveAndReopen(CSVGDocument &document, const QString &path, QString *written = nullptr)
{
    const QString text = savedText(document);
    if (written)
        *written = text;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    file.close();
    return document.loadFile(path);
}

QRectF boundsOf(CSVGDocument &document, const QString &id)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(document.getElementById(id));
    return shape ? shape->bounds().toQRectF() : QRectF();
}

} // namespace

class tst_SaveAndReopen : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void designStaysInPlace_data();
    void designStaysInPlace();
    void controlCharactersInAttributesSurvive();
    void textBeforeChildrenDoesNotGrow();

private:
    QTemporaryDir m_dir;
};

void tst_SaveAndReopen::designStaysInPlace_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QRectF>("placed");

    QTest::newRow("origin") << "originx=\"5\" originy=\"7\"" << QRectF(15.1, 8.1, 10, 5);
    QTest::newRow("origin and transform")
        << "originx=\"-4.9\" originy=\"6.9\"" << QRectF(15, -1.8, 10, 5);
    QTest::newRow("huge origin") << "originx=\"-1e308\" originy=\"0\"" << QRectF();
}

void tst_SaveAndReopen::designStaysInPlace()
{
    QFETCH(QString, root);
    QFETCH(QRectF, placed);
    const QString path = m_dir.filePath(QStringLiteral("origin.svg"));
    const QString transform
        = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("origin and transform")
        ? QStringLiteral(" transform=\"translate(-10,-10)\"")
        : QString();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(
                   "<svg %1><rect id=\"r\" x=\"20\" y=\"15\" width=\"10\" height=\"5\"%2/></svg>")
                   .arg(root, transform)
                   .toUtf8());
    file.close();

    CSVGDocument document;
    QVERIFY(document.loadFile(path));
    const QRectF first = boundsOf(document, QStringLiteral("r"));
    if (!placed.isNull()) {
        QVERIFY2(qAbs(first.left() - placed.left()) < 1e-6,
                 qPrintable(QString::number(first.left())));
        QVERIFY2(qAbs(first.top() - placed.top()) < 1e-6, qPrintable(QString::number(first.top())));
    }
    for (int cycle = 0; cycle < 3; ++cycle) {
        QString written;
        QVERIFY(saveAndReopen(document, path, &written));
        QVERIFY(!written.contains(QLatin1String("inf")));
        QVERIFY(!written.contains(QLatin1String("nan")));
        QCOMPARE(boundsOf(document, QStringLiteral("r")), first);
    }
}

void tst_SaveAndReopen::controlCharactersInAttributesSurvive()
{
    const QString path = m_dir.filePath(QStringLiteral("controls.svg"));
    CSVGDocument document;
    document.loadFromText(QStringLiteral("<svg><g id=\"g\" data-note=\"a&#9;b&#10;c&#13;d\" "
                                         "transform=\"translate(5&#13;6)\"/></svg>"),
                          false);
    CSVGElement *group = document.getElementById(QStringLiteral("g"));
    QVERIFY(group);
    QCOMPARE(group->getAttribute(QStringLiteral("transform")), QStringLiteral("translate(5\r6)"));

    QString written;
    QVERIFY(saveAndReopen(document, path, &written));
    QVERIFY(!written.contains(QLatin1Char('\r')));
    group = document.getElementById(QStringLiteral("g"));
    QVERIFY(group);
    QCOMPARE(group->getAttribute(QStringLiteral("transform")), QStringLiteral("translate(5\r6)"));
    QCOMPARE(group->getAttribute(QStringLiteral("data-note")), QStringLiteral("a\tb\nc\rd"));
}

void tst_SaveAndReopen::textBeforeChildrenDoesNotGrow()
{
    const QString path = m_dir.filePath(QStringLiteral("text.svg"));
    CSVGDocument document;
    document.loadFromText(QStringLiteral("<svg><g id=\"g\"><desc id=\"d\">label<title>t</title>"
                                         "</desc><rect width=\"1\" height=\"1\"/></g></svg>"),
                          false);
    QString first;
    QVERIFY(saveAndReopen(document, path, &first));
    for (int cycle = 0; cycle < 2; ++cycle) {
        QString again;
        QVERIFY(saveAndReopen(document, path, &again));
        QCOMPARE(again, first);
    }
    QCOMPARE(document.getElementById(QStringLiteral("d"))->text(), QStringLiteral("label"));
}

ZORBIX_TEST_MAIN(tst_SaveAndReopen)
#include "tst_saveandreopen.moc"
