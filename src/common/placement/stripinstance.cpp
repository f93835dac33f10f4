#include "common/placement/stripinstance.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace Orvix::Placement {

bool StripInstance::load(const QString &path, QString *error)
{
    return load(path, 1, error);
}

bool StripInstance::load(const QString &path, int copies, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject())
        return fail(parseError.errorString());
    const QJsonObject root = document.object();
    name = root.value(QStringLiteral("name")).toString();
    widthMm = root.value(QStringLiteral("strip_height")).toDouble();
    if (!(widthMm > 0))
        return fail(QStringLiteral("no strip_height"));
    pieces.clear();
    int sequence = 0;
    for (int copy = 0; copy < copies; ++copy) {
        for (const QJsonValue &itemValue : root.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = itemValue.toObject();
            double step = 0;
            for (const QJsonValue &angle :
                 item.value(QStringLiteral("allowed_orientations")).toArray()) {
                const double a = angle.toDouble();
                if (a > 0 && (step == 0 || a < step))
                    step = a;
            }
            QList<Point3D> outline;
            for (const QJsonValue &pointValue : item.value(QStringLiteral("shape"))
                                                    .toObject()
                                                    .value(QStringLiteral("data"))
                                                    .toArray()) {
                const QJsonArray point = pointValue.toArray();
                if (point.size() < 2)
                    return fail(QStringLiteral("bad point"));
                outline.append(Point3D { point.at(0).toDouble(), point.at(1).toDouble(), 0 });
            }
            if (outline.size() < 3)
                return fail(QStringLiteral("outline with fewer than 3 points"));
            double twiceArea = 0;
            for (int i = 0; i < outline.size(); ++i) {
                const Point3D &a = outline.at(i);
                const Point3D &b = outline.at((i + 1) % outline.size());
                twiceArea += a.x * b.y - b.x * a.y;
            }
            const int demand = item.value(QStringLiteral("demand")).toInt(1);
            for (int d = 0; d < demand; ++d) {
                auto polygon = std::make_unique<PlacementPolygon>(outline);
                polygon->setArea(std::abs(twiceArea) / 2);
                polygon->setPieceInfo(
                    PieceInfo { item.value(QStringLiteral("id")).toInt(), 0, sequence++ });
                Piece piece;
                piece.composite = std::make_unique<PlacementCompositePolygon>();
                piece.composite->addPolygon(polygon.release());
                piece.rotationStep = step;
                pieces.push_back(std::move(piece));
            }
        }
    }
    if (pieces.empty())
        return fail(QStringLiteral("no items"));
    return true;
}

} // namespace Orvix::Placement
