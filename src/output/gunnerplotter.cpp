#include "output/gunnerplotter.h"

#include "output/vendorlibrary.h"
#include "platform/cuttervendorabi.h"

#include <QFileInfo>
#include <QLibrary>

#include <unistd.h>

GunnerPlotter::GunnerPlotter(JobPtr job, const QString &libraryFolder)
    : AbstractPlotter(std::move(job))
    , m_libraryPath(vendorLibraryPath(libraryFolder, ZORBIX_GUNNER_LIBRARY))
{
}

bool GunnerPlotter::open()
{
    if (QFileInfo::exists(m_libraryPath))
        return true;
    report(tr("The cutter's library %1 is missing.").arg(m_libraryPath));
    return false;
}

void GunnerPlotter::report(const QString &text, const QColor &colour)
{
    emit statusUpdate(text, colour);
}

qint64 GunnerPlotter::write(const JobPiece &)
{
    QLibrary library(m_libraryPath);
    QString reason;
    if (!loadVendorLibrary(library, &reason)) {
        report(libraryLoadFailure(reason));
        return 0;
    }
    qint64 result = 0;
    const auto openUsb = reinterpret_cast<GunnerOpenUsbFunction>(library.resolve("Gunner_OpenUsb"));
    const auto machineStatus
        = reinterpret_cast<GetMachineStatusFunction>(library.resolve("GetMachineStatus"));
    if (!openUsb) {
        report(QStringLiteral("Error: Gunner_OpenUsb GetProcAddress()"));
    } else if (!machineStatus) {
        report(QStringLiteral("Error: GetMachineStatus GetProcAddress()"));
    } else {
        const intptr_t handle = openUsb(0, 0);
        if (handle == -1) {
            report(QStringLiteral("ERROR: OpenUSB()"));
        } else {
            switch (machineStatus(handle)) {
            case -1:
                report(QStringLiteral("ERROR: GetMachineStatus()"));
                break;
            case 0:
                report(QStringLiteral("Machine is OFFLINE"));
                break;
            case 3:
                report(QStringLiteral("Machine is busy!"));
                break;
            case 1:
                // Not an error: the job goes out now.
                report(QStringLiteral("Machine is ONLINE"), QColor(Qt::black));
                result = send(handle);
                break;
            default:
                // The library's other answers carry no meaning we know: send nothing.
                break;
            }
            ::close(int(handle));
        }
    }
    library.unload();
    return result;
}

qint64 GunnerPlotter::send(intptr_t handle)
{
    // The whole job in one go, as fast as the cutter takes it: waiting for it
    // as long as it holds the line, with the window live and Abort at hand.
    // Read from the job a block at a time.
    const JobPiece whole(job(), 0, jobSize());
    int error = 0;
    const qint64 written = writePieceToDevice(int(handle), whole, error);
    if (written < 0) {
        report(QStringLiteral("Error: WriteFile(): ") + qt_error_string(error));
        return 0;
    }
    if (written < whole.size())
        return 0;
    // The handle is closed next: the device must be done with the last bytes.
    if (waitWritable(int(handle)) != WaitResult::Ready)
        return 0;
    return whole.size();
}
