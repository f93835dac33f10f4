// Loading SVG text into a document: whole files, text, appended data, and the
// root attributes that size the canvas and place the drawing.

#include "document/svgcustompositions.h"
#include "document/svgdocument.h"
#include "document/svgfileencoding.h"
#include "document/svgxmlreader.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "platform/cancellation.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool ungroupSetting()
{
    return QSettings().value(QStringLiteral("general/ungroup"), false).toBool();
}

// Whether the texts below the element hold more than limit letters: every
// run and tref inside text, counted until the limit is passed.
bool holdsMoreLetters(const CSVGElement *top, qint64 limit)
{
    qint64 letters = 0;
    std::vector<const CSVGElement *> pending { top };
    while (!pending.empty()) {
        const CSVGElement *element = pending.back();
        pending.pop_back();
        const quint16 tag = element->tagId();
        if ((tag == CSVGElementTag::Textcontent || tag == CSVGElementTag::Tref)
            && CSVGElement::holdsTextRuns(element->parent())) {
            letters += element->text().size();
            if (letters > limit)
                return true;
            continue;
        }
        for (const CSVGElement *child : element->childElements())
            pending.push_back(child);
    }
    return false;
}

QString viewBoxText(const QSize &canvas)
{
    return QLatin1String("0 0 ") + QString::number(canvas.width()) + QLatin1Char(' ')
        + QString::number(canvas.height());
}

double finiteLength(const QString &text)
{
    const double value = CSVGConfig::parseLength(text);
    return std::isfinite(value) ? value : 0.0;
}

// The canvas size the root asks for; a side it does not give sensibly (missing,
// unparsable, not above 0) keeps the current value.
QSize canvasSizeOf(const CSVGElement *root, QSize size)
{
    const QString width = root->getAttribute(QStringLiteral("width"));
    const QString height = root->getAttribute(QStringLiteral("height"));
    QString viewBox = root->getAttribute(QStringLiteral("viewBox"));
    viewBox.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    // Split at single blanks with empty parts kept: "0 0 300 200 " is five
    // parts and gives no fallback.
    const QStringList parts = viewBox.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const bool fromViewBox = parts.size() == 4;
    const QString fallbackWidth = fromViewBox ? parts.at(2) : width;
    const QString fallbackHeight = fromViewBox ? parts.at(3) : height;

    const auto usable
        = [](const QString &text) { return !text.isEmpty() && !text.contains(QLatin1Char('%')); };
    const int w = CSVGConfig::parseLengthInt(usable(width) ? width : fallbackWidth);
    const int h = CSVGConfig::parseLengthInt(usable(height) ? height : fallbackHeight);
    if (w > 0)
        size.setWidth(w);
    if (h > 0)
        size.setHeight(h);
    return size;
}

// T(dx, dy) after the element's own transform, written back as "matrix(...)".
// A shift that would leave the finite numbers moves nothing.
void translateAfterOwnTransform(CSVGElement *element, double dx, double dy)
{
    const CSVGMatrix matrix = element->combinedMatrix(CSVGMatrix::translation(dx, dy));
    for (const double value : { matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f }) {
        if (!std::isfinite(value))
            return;
    }
    element->setAttribute(QStringLiteral("transform"), matrix.toString(), true);
    element->updateCTM(nullptr, true);
}

// Whether the text is a drawing at all: an "svg" start tag somewhere, or
// else a fragment of elements as a copy leaves them (well-formed once it is
// put inside one element, and holding one). Junk, an empty file or plain
// words are none: the reader would make an empty drawing of them, as if the
// design had no pieces.
bool holdsDrawing(const QByteArray &utf8)
{
    for (int at = utf8.indexOf("<svg"); at >= 0 && at + 4 < utf8.size();
         at = utf8.indexOf("<svg", at + 1)) {
        const char c = utf8.at(at + 4);
        if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
            return true;
    }
    QByteArray fragment = utf8;
    if (fragment.startsWith("<?xml")) {
        const int end = fragment.indexOf("?>");
        fragment.remove(0, end < 0 ? fragment.size() : end + 2);
    }
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    reader.addData(QByteArrayLiteral("<fragment>"));
    reader.addData(fragment);
    reader.addData(QByteArrayLiteral("</fragment>"));
    bool element = false;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            element = element || ++depth > 1;
    }
    return element && !reader.hasError();
}

QList<CSVGElement *> shapeChildren(const CSVGElement *root)
{
    QList<CSVGElement *> shapes;
    if (root) {
        for (CSVGElement *child : root->childElements()) {
            if (child->isShape())
                shapes.append(child);
        }
    }
    return shapes;
}

// The snapshot's element below the parent as the reader builds it from its
// text: the element goes in first, then its attributes in the order they are
// written, then its children; an "svg" without the canvas size a new one
// starts at; an element that cannot go below the parent leaves its children
// to the parent, as the reader leaves an element it could not open.
void buildAsRead(CSVGDocument &document, const CSVGElementSnapshot &snapshot, CSVGElement *parent)
{
    // Built for work that has been cancelled: the rest is never used.
    if (Cancellation::requested())
        return;
    std::unique_ptr<CSVGElement> element = document.createElement(snapshot.tagName());
    if (element && element->tagId() == CSVGElementTag::Svg) {
        element->removeAttribute(QStringLiteral("width"));
        element->removeAttribute(QStringLiteral("height"));
    }
    const bool attached = element && parent->appendChild(element.get(), false, false);
    if (!attached) {
        for (const CSVGElementSnapshot &child : snapshot.children())
            buildAsRead(document, child, parent);
        return;
    }
    CSVGElement *built = element.release();
    if (snapshot.pathGeometry()) {
        if (auto *path = qobject_cast<CSVGElementPath *>(built))
            path->expectGeometry(snapshot.pathGeometry());
    }
    const CSVGAttributeValues &attributes = snapshot.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const QString name = CSVGConfig::attributeName(it.key());
        if (!name.isEmpty())
            built->setAttribute(name, it.value(), false);
    }
    for (const CSVGElementSnapshot &child : snapshot.children())
        buildAsRead(document, child, built);
    // Only an element with children has an end tag, which tells it its text ended.
    if (!snapshot.children().empty())
        built->textChanged();
}

} // namespace

bool CSVGDocument::loadFromText(const QString &text, bool ungroup, bool moveToOrigin)
{
    // The reader never changes the text, so it reads the caller's text in place.
    clear();
    parseXml(text, this);
    return finishLoad(ungroup, moveToOrigin);
}

void CSVGDocument::loadFromSnapshots(const std::vector<CSVGElementSnapshot> &elements,
                                     const QString &head)
{
    clear();
    CSVGElement *parent = nullptr;
    if (!head.isEmpty()) {
        // What the text of the elements follows, read as that text is read.
        QString text;
        text.reserve(head.size() + 11);
        text += QLatin1String("<svg>");
        text += head;
        text += QLatin1String("</svg>");
        parseXml(text, this);
        for (CSVGElement *child : childElements()) {
            if (child->tagId() == CSVGElementTag::Svg) {
                parent = child;
                break;
            }
        }
    } else {
        // As "<svg>" reads: a root without the canvas size a new one starts at.
        std::unique_ptr<CSVGElement> root = createElement(QStringLiteral("svg"));
        if (root) {
            root->removeAttribute(QStringLiteral("width"));
            root->removeAttribute(QStringLiteral("height"));
            if (appendChild(root.get(), false, false))
                parent = root.release();
        }
    }
    if (parent) {
        for (const CSVGElementSnapshot &element : elements)
            buildAsRead(*this, element, parent);
        parent->textChanged();
    }
    finishLoad(false, true);
}

void CSVGDocument::loadFragmentFromSnapshots(const std::vector<CSVGElementSnapshot> &elements)
{
    clear();
    // The reader leaves the nodes of a text without a root on the document.
    for (const CSVGElementSnapshot &element : elements)
        buildAsRead(*this, element, this);
    finishLoad(false, true);
}

bool CSVGDocument::loadFromUtf8(const QByteArray &utf8, bool ungroup, bool moveToOrigin)
{
    clear();
    CSVGXmlReader::readUtf8(*this, utf8, this);
    return finishLoad(ungroup, moveToOrigin);
}

bool CSVGDocument::loadOutsideUtf8(const QByteArray &utf8, bool ungroup)
{
    m_loadError.clear();
    clear();
    m_loadEndedEarly = !CSVGXmlReader::readUtf8(*this, utf8, this);
    // Counted before anything is laid out.
    if (holdsMoreLetters(this, MaxLetters)) {
        clear();
        createRoot();
        m_loadError = tr("The design holds more than %1 letters in its texts. Such a design "
                         "cannot be opened: please split it or turn its texts into outlines.")
                          .arg(MaxLetters);
        return false;
    }
    return finishLoad(ungroup, true);
}

bool CSVGDocument::finishLoad(bool ungroup, bool moveToOrigin)
{
    m_root = nullptr;
    for (CSVGElement *child : childElements()) {
        if (child->tagId() == CSVGElementTag::Svg) {
            m_root = child;
            break;
        }
    }
    if (!m_root) {
        // A fragment: a new root takes every top-level node, in order.
        std::unique_ptr<CSVGElement> root = createElement(QStringLiteral("svg"));
        root->setAttribute(QStringLiteral("viewBox"), viewBoxText(m_canvasSize), false);
        if (appendChild(root.get(), true, false))
            m_root = root.release();
        const bool wasModified = m_modified;
        while (m_root && childCount() > 1) {
            CSVGElement *first = child(0);
            takeChild(first);
            m_root->appendChild(first, false, false);
        }
        m_modified = wasModified;
    }

    m_customPositions = CSVGCustomPositions::fromAttribute(
        m_root->getAttribute(QStringLiteral("custom_positions")));
    m_canvasSize = canvasSizeOf(m_root, m_canvasSize);

    const QList<CSVGElement *> shapes = shapeChildren(m_root);
    for (CSVGElement *child : shapes) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(child))
            shape->bounds();
        child->updateCTM(nullptr, true);
    }

    const double originX = finiteLength(m_root->getAttribute(QStringLiteral("originx")));
    const double originY = finiteLength(m_root->getAttribute(QStringLiteral("originy")));
    if (moveToOrigin && (originX != 0.0 || originY != 0.0)) {
        for (CSVGElement *shape : shapes)
            translateAfterOwnTransform(shape, 0.1 - originX, 0.1 - originY);
        // The shift now lives in the shapes' transforms: kept on the root,
        // the writer would store it and every reopen would move them again.
        m_root->removeAttribute(QStringLiteral("originx"));
        m_root->removeAttribute(QStringLiteral("originy"));
    }

    if (ungroup) {
        // Only a design that is one group is dissolved.
        const RefreshBatch batch(this);
        int groups = 0;
        const QList<CSVGElement *> children = m_root->childElements();
        for (int i = children.size() - 1; i >= 0; --i) {
            if (children.at(i)->tagId() == CSVGElementTag::G) {
                selectElement(children.at(i), Qt::green);
                ++groups;
            }
        }
        if (groups == 1)
            ungroupSelection();
    }

    clearSelection();
    emitChanged();
    return true;
}

CSVGDocument::FileRead CSVGDocument::readFile(const QString &path, QByteArray &utf8, QString &error)
{
    utf8.clear();
    error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) {
            error = tr("The file does not exist.");
            return FileRead::Missing;
        }
        error = tr("The file could not be opened.");
        return FileRead::Refused;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (!CSVGFileEncoding::toUtf8(bytes, utf8, error))
        return FileRead::Refused;
    if (!holdsDrawing(utf8)) {
        utf8.clear();
        error = tr("The file holds no SVG drawing.");
        return FileRead::Refused;
    }
    return FileRead::Read;
}

void CSVGDocument::startFileLoad(const QString &path)
{
    setShowGrid(true);
    setShowRule(true);
    m_backgroundRefresh = true;
    m_markerRefresh = true;
    m_filePath = QFileInfo(path).absolutePath();
    clear();
}

bool CSVGDocument::loadFile(const QString &path)
{
    return loadFileWith(path, ungroupSetting());
}

bool CSVGDocument::loadFileWith(const QString &path, bool ungroup)
{
    if (path.isEmpty())
        return false;
    QByteArray utf8;
    QString error;
    const FileRead read = readFile(path, utf8, error);
    if (read == FileRead::Read) {
        startFileLoad(path);
        return loadOutsideUtf8(utf8, ungroup);
    }
    startFileLoad(path);
    m_loadEndedEarly = false;
    // A file that is not there is a new, empty design of that name; a
    // refused one is no empty drawing: the caller reports it.
    m_loadError = read == FileRead::Missing ? QString() : error;
    if (!m_root)
        createRoot();
    return false;
}

bool CSVGDocument::loadReadFile(const QString &path, const QByteArray &utf8)
{
    startFileLoad(path);
    return loadOutsideUtf8(utf8, ungroupSetting());
}

CSVGDocument::LoadBasis CSVGDocument::loadBasis() const
{
    return { m_canvasSize, m_nextId, ungroupSetting() };
}

namespace {

// A document sized and counted as the one it is meant for.
std::unique_ptr<CSVGDocument> documentFor(const CSVGDocument::LoadBasis &basis)
{
    auto document = std::make_unique<CSVGDocument>();
    document->setCanvasSize(basis.canvasSize);
    document->setNextId(basis.nextId);
    return document;
}

} // namespace

std::unique_ptr<CSVGDocument> CSVGDocument::readFileApart(const QString &path,
                                                          const LoadBasis &basis, QThread *owner)
{
    std::unique_ptr<CSVGDocument> document = documentFor(basis);
    document->loadFileWith(path, basis.ungroup);
    return finishedApart(std::move(document), owner);
}

std::unique_ptr<CSVGDocument> CSVGDocument::readDataApart(const QByteArray &data,
                                                          const LoadBasis &basis, QThread *owner)
{
    std::unique_ptr<CSVGDocument> document = documentFor(basis);
    document->loadDataWith(data, basis.ungroup);
    return finishedApart(std::move(document), owner);
}

std::unique_ptr<CSVGDocument> CSVGDocument::finishedApart(std::unique_ptr<CSVGDocument> document,
                                                           QThread *owner)
{
    // The hole marks of a design of thousands of pieces take longer than
    // the rest of its landing.
    if (!Cancellation::requested() && document->m_loadError.isEmpty())
        document->updateHoleMarks();
    if (Cancellation::requested())
        return nullptr;
    document->handTo(owner);
    return document;
}

void CSVGDocument::handTo(QThread *thread)
{
    std::vector<CSVGElement *> pending { this };
    while (!pending.empty()) {
        CSVGElement *element = pending.back();
        pending.pop_back();
        element->moveToThread(thread);
        for (CSVGElement *child : element->childElements())
            pending.push_back(child);
    }
}

bool CSVGDocument::takeLoaded(CSVGDocument &loaded)
{
    if (!loaded.m_loadError.isEmpty()) {
        m_loadError = loaded.m_loadError;
        return false;
    }
    // What the load did to the new design is no step of this one.
    loaded.m_undoStack.clear();
    loaded.m_openComposite = nullptr;
    loaded.clearSelection();

    setShowGrid(true);
    setShowRule(true);
    m_backgroundRefresh = true;
    m_markerRefresh = true;
    m_filePath = loaded.m_filePath;
    clear();
    m_loadError.clear();
    CSVGElement *const root = loaded.m_root;
    loaded.m_root = nullptr;
    while (loaded.childCount() > 0) {
        CSVGElement *node = loaded.child(0);
        loaded.removeChild(node, false);
        appendChild(node, true, false);
    }
    m_root = root;
    m_canvasSize = loaded.m_canvasSize;
    m_customPositions = loaded.m_customPositions;
    m_loadEndedEarly = loaded.m_loadEndedEarly;
    m_nextId = std::max(m_nextId, loaded.m_nextId);
    m_modified = false;
    clearSelection();
    emitChanged();
    return true;
}

bool CSVGDocument::reloadReadFile(const QString &path, const QByteArray &utf8)
{
    // Read into a design of its own, sized and counted as this one: a text
    // the loader refuses leaves this design, its edits and their undo steps
    // as they are.
    CSVGDocument loaded;
    loaded.m_canvasSize = m_canvasSize;
    loaded.m_nextId = m_nextId;
    loaded.loadReadFile(path, utf8);
    return takeLoaded(loaded);
}

bool CSVGDocument::takeOutsideData(const QByteArray &raw, QByteArray &utf8)
{
    if (!CSVGFileEncoding::toUtf8(raw, utf8, m_loadError))
        return false;
    setShowGrid(true);
    setShowRule(true);
    m_backgroundRefresh = true;
    m_markerRefresh = true;
    return true;
}

bool CSVGDocument::loadDataWith(const QByteArray &raw, bool ungroup)
{
    QByteArray data;
    return takeOutsideData(raw, data) && loadOutsideUtf8(data, ungroup);
}

bool CSVGDocument::appendSvgData(const QByteArray &raw)
{
    const bool ungroup = ungroupSetting();
    const QRectF existing = contentRect();
    if (existing.isEmpty())
        return loadDataWith(raw, ungroup);

    QByteArray data;
    if (!takeOutsideData(raw, data))
        return false;

    CSVGDocument incoming;
    if (!incoming.loadOutsideUtf8(data, ungroup)) {
        m_loadError = incoming.loadError();
        return false;
    }
    CSVGElement *incomingRoot = incoming.getRootElement();

    // Below the existing drawing, aligned on its left edge.
    const QRectF added = incoming.contentRect();
    const double dx = existing.left() - added.left();
    // The new content's top goes 10 below the drawing, wherever its origin is.
    const double dy = existing.bottom() + 10.0 - added.top();
    if ((dx != 0.0 || dy != 0.0) && std::isfinite(dx) && std::isfinite(dy)) {
        for (CSVGElement *shape : shapeChildren(incomingRoot))
            translateAfterOwnTransform(shape, dx, dy);
    }

    // Fresh ids against this document's ids, references rewritten.
    incoming.setNextId(m_nextId);
    incoming.renewIds(m_usedIds);

    // Moved child by child; each registers only its own subtree here.
    while (incomingRoot->childCount() > 0) {
        CSVGElement *moved = incomingRoot->child(0);
        incomingRoot->removeChild(moved, false);
        m_root->appendChild(moved, false, true);
        moved->registerIds();
        moved->updateCTM(nullptr, true);
    }
    return true;
}
