#include "output/plotterfactory.h"

#include "output/cutterplotter.h"
#include "output/gunnerplotter.h"
#include "output/kdplotter.h"
#include "output/mimakiplotter.h"
#include "output/parvoplotter.h"
#include "output/qnserialport.h"
#include "output/roplotter.h"
#include "output/serialplotter.h"
#include "output/summaplotter.h"

std::unique_ptr<AbstractPlotter> createPlotterForRecord(const QJsonObject &record,
                                                        const JobPtr &job, double rightEdgeMm,
                                                        double frameLengthMm, double overlapMm,
                                                        QObject *dialog)
{
    const int type = record.value(QStringLiteral("type")).toInt();
    switch (type) {
    case 1:
        return std::make_unique<SummaPlotter>(job);
    case 2:
        return std::make_unique<GunnerPlotter>(job);
    case 4:
        return std::make_unique<MimakiPlotter2>(job);
    case 5:
        return std::make_unique<QNSerialPort>(job, true);
    case 6: {
        auto card = std::make_unique<KDPlotter>(job, rightEdgeMm);
        card->setFrameLength(frameLengthMm);
        card->setOverlapLength(overlapMm);
        return card;
    }
    case 10:
        return std::make_unique<MimakiPlotter>(job);
    default:
        break;
    }

    // The serial checks come first: a serial model of type 3 is still serial.
    const int id = record.value(QStringLiteral("id")).toInt();
    if (record.value(QStringLiteral("is_serial_device")).toBool()) {
        if (id == 11 || id == 45)
            return std::make_unique<CutterPlotter>(job, dialog);
        return std::make_unique<SerialPlotter>(job, dialog);
    }
    if (type == 3 && record.value(QStringLiteral("is_usb_device")).toBool())
        return std::make_unique<ParvoPlotter>(job);
    return std::make_unique<RoPlotter>(job);
}
