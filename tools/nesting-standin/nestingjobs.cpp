#include "nestingjobs.h"

#include "common/corvane/src/service/relaxedjson.h"
#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgelementshape.h"
#include "model/svgmatrix.h"
#include "model/svgrect.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtGlobal>

namespace {

const QByteArray sessionHead("_ssn:///");
const QByteArray errorMark("_err://crv/");

QByteArray quotedReply(const QByteArray &text)
{
    return sessionHead + '"' + text + '"';
}

// The spacing of the job's "params" (Qt binary JSON in Base64), 0 without one.
double paramsSpacing(const QString &params)
{
    if (params.isEmpty())
        return 0.0;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonDocument document
        = QJsonDocument::fromBinaryData(QByteArray::fromBase64(params.toLatin1()));
    QT_WARNING_POP
    return qMax(0.0, document.object().value(QStringLiteral("spacing")).toDouble());
}

// Base64 of the result as the service sends it: URL-safe, broken into lines
// by the escaped line break the client restores.
QByteArray lines(const QByteArray &data, const QByteArray &lineBreak)
{
    const QByteArray b64 = data.toBase64(QByteArray::Base64UrlEncoding);
    QByteArray out;
    for (int i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += lineBreak;
        out += b64.mid(i, 76);
    }
    return out;
}

} // namespace

QByteArray arrangeStacked(const QByteArray &svg)
{
    CSVGDocument document;
    document.loadFromText(QString::fromUtf8(svg), false, false);
    CSVGElement *root = document.getRootElement();
    if (!root)
        return svg;
    const double spacing = paramsSpacing(root->getAttribute(QStringLiteral("params")));
    double y = 0.0;
    for (int i = 0; i < root->childCount(); ++i) {
        CSVGElementShape *shape = CSVGElementShape::fromElement(root->child(unsigned(i)));
        if (!shape)
            continue;
        const CSVGRect box = shape->bounds();
        CSVGMatrix placed = CSVGMatrix::translation(-box.x, y - box.y);
        placed.multiply(shape->transformMatrix());
        shape->setAttribute(QStringLiteral("transform"), placed.toString(), true);
        shape->updateCTM(nullptr, false);
        y += box.height + spacing;
    }
    QString out;
    CSVGRect noClip;
    noClip.clear();
    SvgWriter::exportSvgDocument(document, out, noClip, -1, 0.0, -1, -1, false);
    return out.toUtf8();
}

NestingJobs::NestingJobs(const NestingJobOptions &options)
    : m_options(options)
{
    m_options.msPerJobSecond = qMax(1, m_options.msPerJobSecond);
}

NestingJobs::~NestingJobs() = default;

void NestingJobs::seed(const QString &userAndName)
{
    const int colon = userAndName.indexOf(QLatin1Char(':'));
    const QString user = userAndName.left(colon);
    const QString name = colon < 0 ? userAndName : userAndName.mid(colon + 1);
    Job job;
    job.id = QStringLiteral("seed-%1").arg(m_next++);
    job.user = user;
    job.jobName = QString::fromLatin1(name.toUtf8().toBase64(QByteArray::Base64UrlEncoding))
        + QLatin1Char(':') + user;
    job.jobTime = 1000000;
    job.clock.start();
    m_jobs.append(job);
}

double NestingJobs::completion(const Job &job) const
{
    if (m_options.errorCode != 0 || job.jobTime <= 0)
        return 0.0;
    const double total = double(job.jobTime) * m_options.msPerJobSecond;
    return qBound(0.0, 100.0 * double(job.clock.elapsed()) / total, 100.0);
}

int NestingJobs::indexOf(const QString &jobId) const
{
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs.at(i).id == jobId)
            return i;
    }
    return -1;
}

QByteArray NestingJobs::answer(const QByteArray &command, const QByteArray &params, bool loggedIn)
{
    if (!loggedIn && command != "cancel")
        return errorMark + "auth: not logged in";
    QJsonParseError error;
    const QJsonObject object = RelaxedJsonParser::parse(params, &error).object();
    if (error.error != QJsonParseError::NoError)
        return errorMark + "request: bad parameters";
    const QString jobId = object.value(QStringLiteral("jobid")).toString();

    if (command == "create")
        return create(object.value(QStringLiteral("job_name")).toString(),
                      object.value(QStringLiteral("marker_data")).toString().toLatin1(),
                      object.value(QStringLiteral("job_time")).toInt());
    if (command == "list")
        return list(object.value(QStringLiteral("user_name")).toString());
    if (command == "pickup" || command == "pickupex")
        return pickup(jobId, command == "pickup");
    if (command == "move")
        return move(jobId, object.value(QStringLiteral("move_step")).toInt());
    if (command == "cancel") {
        const int index = indexOf(jobId);
        if (index < 0)
            return errorMark + "nesting: no such job";
        m_jobs.removeAt(index);
        return quotedReply("ok");
    }
    return errorMark + "request: unknown command nesting/" + command;
}

QByteArray NestingJobs::create(const QString &jobName, const QByteArray &markerData, int jobTime)
{
    if (m_options.refuseCreate)
        return errorMark + "nesting: job refused";
    const int colon = jobName.indexOf(QLatin1Char(':'));
    if (colon < 0 || markerData.isEmpty() || jobTime <= 0)
        return errorMark + "nesting: bad job";
    Job job;
    job.id = QStringLiteral("job-%1").arg(m_next++);
    job.jobName = jobName;
    job.user = jobName.mid(colon + 1);
    job.jobTime = jobTime;
    job.result = arrangeStacked(QByteArray::fromBase64(markerData));
    job.clock.start();
    m_jobs.append(job);
    return quotedReply(job.id.toUtf8());
}

QByteArray NestingJobs::list(const QString &user) const
{
    QJsonArray array;
    for (int i = 0; i < m_jobs.size(); ++i) {
        const Job &job = m_jobs.at(i);
        if (job.user != user)
            continue;
        const double done = completion(job);
        QJsonObject entry;
        entry.insert(QStringLiteral("job_id"), job.id);
        entry.insert(QStringLiteral("job_name"), job.jobName);
        entry.insert(QStringLiteral("position"), i);
        entry.insert(QStringLiteral("estimated_start"), QStringLiteral("20250101T120000"));
        entry.insert(QStringLiteral("complete_percent"), done);
        entry.insert(QStringLiteral("efficient"), 50.0 + 0.4 * done);
        entry.insert(QStringLiteral("error_code"), m_options.errorCode);
        entry.insert(QStringLiteral("error_msg"), m_options.errorMessage);
        array.append(entry);
    }
    return sessionHead + RelaxedJsonWriter::write(QJsonDocument(array));
}

QByteArray NestingJobs::pickup(const QString &jobId, bool final)
{
    const int index = indexOf(jobId);
    if (index < 0)
        return errorMark + "nesting: no such job";
    const QByteArray result = m_jobs.at(index).result;
    if (final) {
        m_jobs.removeAt(index);
        return quotedReply(lines(result, "\\r\\n"));
    }
    return quotedReply(lines(result, "\\n"));
}

QByteArray NestingJobs::move(const QString &jobId, int step)
{
    const int index = indexOf(jobId);
    if (index < 0)
        return errorMark + "nesting: no such job";
    int target = index;
    if (step == 0)
        target = 0;
    else if (step == 9)
        target = m_jobs.size() - 1;
    else
        target = qBound(0, index + step, m_jobs.size() - 1);
    m_jobs.move(index, target);
    return quotedReply("ok");
}
