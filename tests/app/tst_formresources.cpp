#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QXmlStreamReader>

// The pictures that forms name are compiled in from resource files; a name
// without a file shows as a blank button. Each library registers its own
// resource files, so a form's pictures must be in one of its own folder.

namespace {

const QString kSources = QStringLiteral(ZORBIX_SOURCE_DIR);

QStringList filesUnder(const QString &pattern)
{
    QStringList files;
    QDirIterator it(kSources, { pattern }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

struct ResourceEntry
{
    QString name; // ":/prefix/alias"
    QString file; // on disk
};

QList<ResourceEntry> resourceEntries(const QString &qrcPath)
{
    QFile file(qrcPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<ResourceEntry> entries;
    QXmlStreamReader xml(&file);
    QString prefix;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
            const QString path = xml.readElementText().trimmed();
            const QString name = QDir::cleanPath(QStringLiteral("/") + prefix + QStringLiteral("/")
                                                 + (alias.isEmpty() ? path : alias));
            entries.append({ QStringLiteral(":") + name, QFileInfo(qrcPath).dir().filePath(path) });
        }
    }
    return entries;
}

// Every resource name a form uses (icons, pixmaps).
QStringList namesInForm(const QString &uiPath)
{
    QFile file(uiPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            const QString text = xml.text().toString().trimmed();
            if (text.startsWith(QLatin1String(":/")))
                names << text;
        }
    }
    names.removeDuplicates();
    return names;
}

QString relative(const QString &path)
{
    return QDir(kSources).relativeFilePath(path);
}

} // namespace

class tst_FormResources : public QObject
{
    Q_OBJECT

private slots:
    void resourceFilesHoldWhatTheyList();
    void formsNameOnlyTheirLibrarysPictures_data();
    void formsNameOnlyTheirLibrarysPictures();
};

void tst_FormResources::resourceFilesHoldWhatTheyList()
{
    const QStringList qrcFiles = filesUnder(QStringLiteral("*.qrc"));
    QVERIFY(!qrcFiles.isEmpty());
    QHash<QString, QString> owners;
    for (const QString &qrc : qrcFiles) {
        for (const ResourceEntry &entry : resourceEntries(qrc)) {
            QVERIFY2(QFileInfo(entry.file).isFile(),
                     qPrintable(relative(qrc) + QStringLiteral(": no ") + relative(entry.file)));
            // Two files under one name: which one shows depends on the order
            // of registration.
            QVERIFY2(!owners.contains(entry.name),
                     qPrintable(entry.name + QStringLiteral(" in ") + relative(qrc)
                                + QStringLiteral(" and ") + owners.value(entry.name)));
            owners.insert(entry.name, relative(qrc));
        }
    }
}

void tst_FormResources::formsNameOnlyTheirLibrarysPictures_data()
{
    QTest::addColumn<QString>("form");
    const QStringList forms = filesUnder(QStringLiteral("*.ui"));
    QVERIFY(!forms.isEmpty());
    for (const QString &form : forms)
        QTest::newRow(qPrintable(relative(form))) << form;
}

void tst_FormResources::formsNameOnlyTheirLibrarysPictures()
{
    QFETCH(QString, form);
    QSet<QString> own;
    const QDir folder = QFileInfo(form).dir();
    for (const QString &qrc : folder.entryList({ QStringLiteral("*.qrc") }, QDir::Files))
        for (const ResourceEntry &entry : resourceEntries(folder.filePath(qrc)))
            own.insert(entry.name);
    for (const QString &name : namesInForm(form))
        QVERIFY2(own.contains(name),
                 qPrintable(name + QStringLiteral(" is in no resource file of ")
                            + relative(folder.path())));
}

ZORBIX_TEST_MAIN(tst_FormResources)
#include "tst_formresources.moc"
