#pragma once

// A folder of the run's own for what a user of this machine keeps: the
// settings file, the autosave and data files, and on request the service
// configuration and the temporary files, so that neither the user's choices
// nor an earlier run change the figures, and the run leaves nothing behind.
// Made before the application object: Qt reads these places from the
// environment when they are first asked for. The folder goes with the object.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class RunFolder
{
public:
    RunFolder()
    {
        for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
            qputenv(name, QFile::encodeName(m_folder.path()));
    }
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    // No online service is configured: nothing is asked of the network.
    RunFolder &withoutServices()
    {
        qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(filePath(QStringLiteral("no-services.ini"))));
        return *this;
    }
    // Plot files and other temporary files go here too.
    RunFolder &withTemporaryFiles()
    {
        qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
        return *this;
    }

    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};
