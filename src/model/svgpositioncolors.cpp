#include "model/svgconfig.h"

#include <QCoreApplication>

namespace {

struct PositionEntry
{
    int number;
    const char *name; // translated when the table is built
    const char *color;
};

const char kFront[] = "rgb(253, 174, 172)";
const char kLeft[] = "rgb(128, 204, 221)";
const char kRight[] = "rgb(218, 200, 235)";
const char kRoof[] = "rgb(255, 212, 188)";
const char kRear[] = "rgb(164,207,249)";

const PositionEntry kPositions[] = {
    {1000, QT_TRANSLATE_NOOP("CSVGConfig", "Front lip"), kFront},
    {1001, QT_TRANSLATE_NOOP("CSVGConfig", "Front bumper"), kFront},
    {1002, QT_TRANSLATE_NOOP("CSVGConfig", "Front center net"), kFront},
    {1003, QT_TRANSLATE_NOOP("CSVGConfig", "Front Hood"), kFront},
    {1004, QT_TRANSLATE_NOOP("CSVGConfig", "Reverse mirror"), kFront},
    {1005, QT_TRANSLATE_NOOP("CSVGConfig", "Lights"), kFront},
    {1006, QT_TRANSLATE_NOOP("CSVGConfig", "Left door handle"), kLeft},
    {1007, QT_TRANSLATE_NOOP("CSVGConfig", "Left Front Fender"), kLeft},
    {1008, QT_TRANSLATE_NOOP("CSVGConfig", "Left front eyebrow"), kLeft},
    {1009, QT_TRANSLATE_NOOP("CSVGConfig", "Left Front Door"), kLeft},
    {1010, QT_TRANSLATE_NOOP("CSVGConfig", "Left rear eyebrow"), kLeft},
    {1011, QT_TRANSLATE_NOOP("CSVGConfig", "Left Rear Door"), kLeft},
    {1012, QT_TRANSLATE_NOOP("CSVGConfig", "Left ABC column"), kLeft},
    {1013, QT_TRANSLATE_NOOP("CSVGConfig", "Left fuel tank cap"), kLeft},
    {1014, QT_TRANSLATE_NOOP("CSVGConfig", "Left Rear Fender"), kLeft},
    {1015, QT_TRANSLATE_NOOP("CSVGConfig", "Left upper beam"), kLeft},
    {1016, QT_TRANSLATE_NOOP("CSVGConfig", "Left Skirt"), kLeft},
    {1017, QT_TRANSLATE_NOOP("CSVGConfig", "Left Bright Strips"), kLeft},
    {1018, QT_TRANSLATE_NOOP("CSVGConfig", "Right door handle"), kRight},
    {1019, QT_TRANSLATE_NOOP("CSVGConfig", "Right Front Fender"), kRight},
    {1020, QT_TRANSLATE_NOOP("CSVGConfig", "Right front eyebrow"), kRight},
    {1021, QT_TRANSLATE_NOOP("CSVGConfig", "Right Front Door"), kRight},
    {1022, QT_TRANSLATE_NOOP("CSVGConfig", "Right rear eyebrow"), kRight},
    {1023, QT_TRANSLATE_NOOP("CSVGConfig", "Right Rear Door"), kRight},
    {1024, QT_TRANSLATE_NOOP("CSVGConfig", "Right ABC column"), kRight},
    {1025, QT_TRANSLATE_NOOP("CSVGConfig", "Right fuel tank cap"), kRight},
    {1026, QT_TRANSLATE_NOOP("CSVGConfig", "Right Rear Fender"), kRight},
    {1027, QT_TRANSLATE_NOOP("CSVGConfig", "Right upper beam"), kRight},
    {1028, QT_TRANSLATE_NOOP("CSVGConfig", "Right Skirt"), kRight},
    {1029, QT_TRANSLATE_NOOP("CSVGConfig", "Right Bright Strips"), kRight},
    {1030, QT_TRANSLATE_NOOP("CSVGConfig", "Roof"), kRoof},
    {1031, QT_TRANSLATE_NOOP("CSVGConfig", "Roof Kit"), kRoof},
    {1032, QT_TRANSLATE_NOOP("CSVGConfig", "Rear Wing"), kRoof},
    {1033, QT_TRANSLATE_NOOP("CSVGConfig", "Above Rear Hood"), kRear},
    {1034, QT_TRANSLATE_NOOP("CSVGConfig", "Under Rear Hood"), kRear},
    {1035, QT_TRANSLATE_NOOP("CSVGConfig", "Tail lamp"), kRear},
    {1036, QT_TRANSLATE_NOOP("CSVGConfig", "Rear Bumper"), kRear},
    {1037, QT_TRANSLATE_NOOP("CSVGConfig", "Rear Lip"), kRear},
    {1038, nullptr, "rgb(128,128,128)"},
    {2000, QT_TRANSLATE_NOOP("CSVGConfig", "Front window"), kFront},
    {2001, QT_TRANSLATE_NOOP("CSVGConfig", "L-front window"), kLeft},
    {2002, QT_TRANSLATE_NOOP("CSVGConfig", "L-rear window"), kLeft},
    {2003, QT_TRANSLATE_NOOP("CSVGConfig", "L-front triangular window"), kLeft},
    {2004, QT_TRANSLATE_NOOP("CSVGConfig", "L-rear triangular window"), kLeft},
    {2005, QT_TRANSLATE_NOOP("CSVGConfig", "R-front window"), kRight},
    {2006, QT_TRANSLATE_NOOP("CSVGConfig", "R-rear window"), kRight},
    {2007, QT_TRANSLATE_NOOP("CSVGConfig", "R-front triangular window"), kRight},
    {2008, QT_TRANSLATE_NOOP("CSVGConfig", "R-rear triangular window"), kRight},
    {2009, QT_TRANSLATE_NOOP("CSVGConfig", "Roof window"), kRoof},
    {2010, QT_TRANSLATE_NOOP("CSVGConfig", "Rear window"), kRear},
};

} // namespace

// Vehicle part numbers (the "position_id" of a piece) with display name and colour.
QJsonObject CSVGConfig::positionColorTable()
{
    QJsonObject table;
    for (const PositionEntry &entry : kPositions) {
        QJsonObject part;
        part.insert(QStringLiteral("name"),
                    entry.name ? QCoreApplication::translate("CSVGConfig", entry.name) : QString());
        part.insert(QStringLiteral("color"), QString::fromLatin1(entry.color));
        table.insert(QString::number(entry.number), part);
    }
    return table;
}
