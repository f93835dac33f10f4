#include "services/trans.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

const QString kEnglish = QStringLiteral("English");

// Moved to the front of the language list one after the other, so the list
// starts with the last of them that has a table.
QStringList listFrontOrder()
{
    return { QStringLiteral("简体中文"), QStringLiteral("Korean"),  QStringLiteral("Arabic"),
             QStringLiteral("Russian"),  QStringLiteral("Kazakh"),  QStringLiteral("Turkish"),
             QStringLiteral("Italian"),  QStringLiteral("Spanish"), QStringLiteral("Portuguese"),
             QStringLiteral("Thai") };
}

// The languages preferred as current language and as the source of the English table.
QStringList preferredLanguages()
{
    return { QStringLiteral("简体中文"),   QStringLiteral("Korean"),  QStringLiteral("Arabic"),
             QStringLiteral("Russian"),    QStringLiteral("German"),  QStringLiteral("Kazakh"),
             QStringLiteral("Turkish"),    QStringLiteral("Italian"), QStringLiteral("Spanish"),
             QStringLiteral("Portuguese"), QStringLiteral("Thai") };
}

} // namespace

Trans::Trans(QObject *parent)
    : QTranslator(parent)
{
}

void Trans::attachToQml(QQmlContext *context, const QString &folder)
{
    m_context = context;
    if (m_context)
        m_context->setContextProperty(QStringLiteral("trans"), this);
    loadFolder(folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/Trans")
                                : folder);
    QCoreApplication::installTranslator(this);
}

bool Trans::load(QString &lang, const QString &filePath)
{
    lang.clear();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Only a language file may add a table: JSON of another shape leaves them as they are.
    const QJsonValue name = document.object().value(QStringLiteral("lang"));
    if (!document.isObject() || !name.isString() || name.toString().isEmpty())
        return false;
    const QJsonObject root = document.object();
    lang = name.toString();
    QHash<QString, QString> &table = m_tables[lang];
    const QJsonArray entries = root.value(QStringLiteral("trans")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject pair = entry.toObject();
        table.insert(pair.value(QStringLiteral("key")).toString(),
                     pair.value(QStringLiteral("value")).toString());
    }
    emit langLoaded(lang);
    return true;
}

void Trans::loadFolder(const QString &folder)
{
    // By name, so that among files of one language the later name wins on every machine.
    const QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("language_*.json") },
                                                           QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QString lang;
        load(lang, info.absoluteFilePath());
    }
    ensureEnglish();

    QStringList list = m_tables.keys();
    for (const QString &name : listFrontOrder()) {
        if (list.removeOne(name))
            list.prepend(name);
    }
    if (list != m_languages) {
        m_languages = list;
        emit languagesChanged(m_languages);
    }

    QString current = kEnglish;
    for (const QString &name : preferredLanguages()) {
        if (m_tables.contains(name)) {
            current = name;
            break;
        }
    }
    if (current != m_currentLang) {
        m_currentLang = current;
        emit currentLangChanged(m_currentLang);
        retranslateQml();
    }
    emit folderLoaded(folder);
}

void Trans::ensureEnglish()
{
    if (m_tables.contains(kEnglish))
        return;
    const QHash<QString, QString> *reference = nullptr;
    for (const QString &name : preferredLanguages()) {
        const auto found = m_tables.constFind(name);
        if (found != m_tables.constEnd()) {
            reference = &found.value();
            break;
        }
    }
    if (!reference && !m_tables.isEmpty())
        reference = &m_tables.first();
    if (!reference || reference->isEmpty())
        return;
    QHash<QString, QString> english;
    for (auto it = reference->cbegin(); it != reference->cend(); ++it)
        english.insert(it.key(), it.key());
    m_tables.insert(kEnglish, english);
}

void Trans::setCurrentLang(const QString &currentLang)
{
    if (currentLang == m_currentLang)
        return;
    m_currentLang = currentLang;
    emit currentLangChanged(m_currentLang);
    retranslateQml();
}

QString Trans::trans(const QString &source) const
{
    const auto table = m_tables.constFind(m_currentLang);
    if (table != m_tables.constEnd()) {
        const auto found = table->constFind(source);
        if (found != table->constEnd())
            return found.value();
    }
    return source;
}

QString Trans::translate(const char *, const char *sourceText, const char *, int) const
{
    const QString answer = trans(QString::fromUtf8(sourceText));
    // A null answer would send Qt on to the next translator.
    return answer.isNull() ? QString(QLatin1String("")) : answer;
}

void Trans::retranslateQml()
{
    if (!m_context)
        return;
    if (QQmlEngine *engine = m_context->engine())
        engine->retranslate();
}
