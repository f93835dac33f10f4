#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QQmlContext;

// Translates every user text at run time from JSON language tables, one file per
// language ("language_*.json": {"lang": name, "trans": [{"key", "value"}]}).
// Installed on the application it answers every tr() and qsTr(); attached to a
// QML context as "trans" it lists the languages and switches between them.
//
// It answers every lookup (the source text when it has no translation), so
// translators installed before it are never asked.
class Trans : public QTranslator
{
    Q_OBJECT
    Q_PROPERTY(QString currentLang READ currentLang WRITE setCurrentLang NOTIFY currentLangChanged)
    Q_PROPERTY(QStringList languages READ languages NOTIFY languagesChanged)
    Q_PROPERTY(QString transString READ transString NOTIFY transStringChanged)

public:
    explicit Trans(QObject *parent = nullptr);

    // Sets the context property "trans", loads folder (the application's "/Trans"
    // folder when empty) and installs this translator on the application.
    void attachToQml(QQmlContext *context, const QString &folder);
    // Makes an "English" table translating each text to itself when no file gave one.
    void ensureEnglish();

    // Loads one language file into the tables; lang receives its display name.
    Q_INVOKABLE bool load(QString &lang, const QString &filePath);
    Q_INVOKABLE void loadFolder(const QString &folder);

    QString currentLang() const { return m_currentLang; }
    QStringList languages() const { return m_languages; }
    // Always empty: QML appends it to qsTr() so bindings re-evaluate on a switch.
    QString transString() const { return m_transString; }

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;

public slots:
    QString trans(const QString &source) const;
    void setCurrentLang(const QString &currentLang);

signals:
    void currentLangChanged(const QString &currentLang);
    void languagesChanged(const QStringList &languages);
    void langLoaded(const QString &lang);
    void folderLoaded(const QString &folder);
    void transStringChanged();

private:
    void retranslateQml();

    QString m_currentLang;
    // Language display name -> source text -> translation. Ordered by name, so
    // the list and the English fallback do not change from run to run.
    QMap<QString, QHash<QString, QString>> m_tables;
    QStringList m_languages;
    QString m_transString;
    QQmlContext *m_context = nullptr;
};
