// A generic plugin loaded into the unmodified program by the end-to-end test
// (QT_QPA_GENERIC_PLUGINS). It connects to the test's local socket, reads one
// JSON command per line and drives the program only through its windows:
// widgets found by class, object name or text, mouse and key events from
// QTest, files dropped as a file manager drops them. Commands that may open a
// modal dialog run after the reply has gone, so the test keeps talking to the
// program while the dialog's event loop runs.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <functional>

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

QJsonArray pointArray(const QPointF &p)
{
    return { p.x(), p.y() };
}

QPoint toPoint(const QJsonValue &value)
{
    const QJsonArray a = value.toArray();
    // Centres of page items are fractional; toInt() would give 0 for them.
    return QPoint(qRound(a.at(0).toDouble()), qRound(a.at(1).toDouble()));
}

QWidget *mainWindow()
{
    // The editor may sit inside the shell's window rather than be one itself.
    for (QWidget *w : QApplication::allWidgets())
        if (w->inherits("CMainFrame") && w->isVisible())
            return w;
    return nullptr;
}

// The canvas of the current document tab: the visible graphics view.
QGraphicsView *canvas()
{
    QWidget *main = mainWindow();
    if (!main)
        return nullptr;
    for (QGraphicsView *view : main->findChildren<QGraphicsView *>())
        if (view->isVisible() && view->inherits("CSVGView"))
            return view;
    return nullptr;
}

// The window a dialog command addresses: the active modal window, else the
// topmost visible dialog-like top level other than the main window.
QWidget *dialogWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    QWidget *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != mainWindow() && w->isWindow()
            && (w->windowType() == Qt::Dialog || w->inherits("QDialog")))
            found = w;
    return found;
}

QWidget *target(const QString &which)
{
    if (which == QLatin1String("main"))
        return mainWindow();
    if (which == QLatin1String("window")) // the program's window around the editor
        return mainWindow() ? mainWindow()->window() : nullptr;
    if (which == QLatin1String("canvas"))
        return canvas() ? canvas()->viewport() : nullptr;
    return dialogWindow();
}

QQuickItem *findQuickItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    // Pages carry no object names: fields are known by their placeholder,
    // buttons and labels by their text.
    if (root->isVisible() && root->isEnabled()
        && (root->objectName() == name || root->property("placeholderText").toString() == name
            || root->property("text").toString() == name))
        return root;
    if (!root->isVisible())
        return nullptr;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findQuickItem(child, name))
            return found;
    return nullptr;
}

QQuickItem *quickItem(const QString &name, QQuickWindow **window)
{
    for (QWindow *w : QGuiApplication::allWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(w);
        if (!quick || !quick->isVisible())
            continue;
        if (QQuickItem *item = findQuickItem(quick->contentItem(), name)) {
            *window = quick;
            return item;
        }
    }
    return nullptr;
}

QJsonObject describe(QWidget *w)
{
    QJsonObject o { { "class", QString::fromLatin1(w->metaObject()->className()) },
                    { "name", w->objectName() },
                    { "title", w->windowTitle() },
                    { "visible", w->isVisible() } };
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        o.insert("text", plain(b->text()));
    if (auto *e = qobject_cast<QLineEdit *>(w))
        o.insert("text", e->text());
    if (auto *l = qobject_cast<QLabel *>(w))
        o.insert("text", l->text());
    if (auto *box = qobject_cast<QComboBox *>(w))
        o.insert("text", box->currentText());
    return o;
}

class UiDriver : public QObject
{
public:
    explicit UiDriver(const QString &server)
    {
        connect(&m_socket, &QLocalSocket::readyRead, this, &UiDriver::readCommands);
        m_socket.connectToServer(server);
    }

private:
    void readCommands()
    {
        while (m_socket.canReadLine()) {
            const QJsonObject command = QJsonDocument::fromJson(m_socket.readLine()).object();
            // A command may run while another one waits between its events.
            const int outer = m_deferred;
            m_deferred = 0;
            QJsonObject reply = run(command);
            if (m_deferred > 0) // input delivered after the reply; "finished" tells when
                reply.insert("job", m_deferred);
            m_deferred = outer;
            reply.insert("id", command.value("id"));
            m_socket.write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            m_socket.flush();
        }
    }

    static QJsonObject fail(const QString &why) { return { { "ok", false }, { "error", why } }; }
    static QJsonObject ok(QJsonObject o = {})
    {
        o.insert("ok", true);
        return o;
    }

    // Runs work once the reply is out: the work may open a modal dialog.
    // Input that waits between its events lets later commands run in those
    // waits, so the reply names the job and "finished" tells the test when
    // all of its input has been delivered (a job that opened a modal dialog
    // finishes when the dialog closes).
    void later(std::function<void()> work)
    {
        const int job = ++m_jobs;
        m_running.insert(job);
        m_deferred = job;
        QTimer::singleShot(0, qApp, [this, job, work = std::move(work)] {
            work();
            m_running.remove(job);
        });
    }

    QJsonObject run(const QJsonObject &c)
    {
        const QString cmd = c.value("cmd").toString();
        if (cmd == "maximize") { // what a window manager does when the operator maximizes
            // Xvfb has no window manager: the program's window keeps the size
            // it asked for, and the editor inside it.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || !w->inherits("QWindowContainer"))
                    continue;
                if (QScreen *screen = w->screen())
                    w->setGeometry(screen->availableGeometry());
                return ok();
            }
            return fail("no main window to maximize");
        }
        if (cmd == "finished") { // whether the input of a job has all been delivered
            const int job = c.value("job").toInt();
            return ok({ { "finished", job > 0 && job <= m_jobs && !m_running.contains(job) } });
        }
        if (cmd == "windows") {
            QJsonArray list;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    list.append(describe(w));
            QJsonObject o { { "windows", list } };
            if (QWidget *modal = QApplication::activeModalWidget())
                o.insert("modal", describe(modal));
            QJsonArray quick;
            for (QWindow *w : QGuiApplication::allWindows())
                if (qobject_cast<QQuickWindow *>(w) && w->isVisible())
                    quick.append(w->title());
            o.insert("quick", quick);
            if (QWidget *editor = mainWindow())
                o.insert("editor", describe(editor));
            if (QWidget *focus = QApplication::focusWidget())
                o.insert("focus", describe(focus));
            return ok(o);
        }
        if (cmd == "widgets") { // the children of a window, for the test's messages
            QWidget *w = target(c.value("of").toString());
            if (!w)
                return fail("no such window");
            QJsonArray list;
            for (QWidget *child : w->findChildren<QWidget *>())
                if (child->isVisible()
                    && (qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child)
                        || qobject_cast<QLabel *>(child) || !child->objectName().isEmpty()))
                    list.append(describe(child));
            return ok({ { "window", describe(w) }, { "widgets", list } });
        }
        if (cmd == "action") { // state of the action a visible tool button shows
            QToolButton *button = actionButton(c.value("text").toString());
            if (!button)
                return fail("no visible button for " + c.value("text").toString());
            QAction *a = button->defaultAction();
            return ok({ { "enabled", a->isEnabled() }, { "checked", a->isChecked() } });
        }
        if (cmd == "clickAction") {
            const QString text = c.value("text").toString();
            QPointer<QToolButton> button = actionButton(text);
            // A tool bar without room for the action keeps it in the menu of
            // its extension button: the operator opens that and picks it there.
            if (!button) {
                if (QPointer<QToolButton> more = extensionHolding(text)) {
                    later([more, text] {
                        QTimer::singleShot(0, [text] { pickFromPopup(text); });
                        if (more)
                            QTest::mouseClick(more, Qt::LeftButton);
                    });
                    return ok();
                }
            }
            if (!button)
                return fail("no visible button for " + c.value("text").toString());
            if (!button->isEnabled())
                return fail(c.value("text").toString() + " is disabled");
            later([button] {
                if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
            });
            return ok();
        }
        if (cmd == "clickButton") { // a push button of the dialog (or main) window by text
            QWidget *w = target(c.value("in").toString());
            if (!w)
                return fail("no dialog window");
            const QString text = c.value("text").toString();
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                if (b->isVisible() && (plain(b->text()) == text || b->objectName() == text)) {
                    if (!b->isEnabled())
                        return fail(text + " is disabled");
                    QPointer<QAbstractButton> guarded(b);
                    later([guarded] {
                        if (guarded)
                            QTest::mouseClick(guarded, Qt::LeftButton);
                    });
                    return ok();
                }
            }
            return fail("no button " + text + " in " + w->windowTitle());
        }
        if (cmd == "choose") { // an entry of a drop-down list, picked from its open list
            QWidget *w = target(c.value("in").toString());
            if (!w)
                return fail("no dialog window");
            const QString text = c.value("text").toString();
            for (QComboBox *box : w->findChildren<QComboBox *>()) {
                if (!box->isVisible())
                    continue;
                for (int i = 0; i < box->count(); ++i) {
                    if (!box->itemText(i).contains(text))
                        continue;
                    if (!box->isEnabled())
                        return fail(box->objectName() + " is disabled");
                    QPointer<QComboBox> guarded(box);
                    later([guarded, i] {
                        if (!guarded)
                            return;
                        QTest::mouseClick(guarded, Qt::LeftButton);
                        // The list ignores a release that comes right after it opened.
                        QTest::qWait(QApplication::doubleClickInterval() + 100);
                        if (!guarded)
                            return;
                        QAbstractItemView *list = guarded->view();
                        const QPoint at = list->visualRect(list->model()->index(i, 0)).center();
                        QTest::mouseMove(list->viewport(), at);
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    });
                    return ok({ { "entry", box->itemText(i) } });
                }
            }
            return fail("no list offers " + text);
        }
        if (cmd == "setText") { // the n-th visible line edit or spin box of a window
            QWidget *w = target(c.value("in").toString());
            if (!w)
                return fail("no dialog window");
            const QString name = c.value("name").toString();
            int index = c.value("index").toInt();
            for (QWidget *child : w->findChildren<QWidget *>()) {
                if (!child->isVisible())
                    continue;
                QLineEdit *edit = qobject_cast<QLineEdit *>(child);
                if (auto *spin = qobject_cast<QAbstractSpinBox *>(child))
                    edit = spin->findChild<QLineEdit *>();
                else if (edit && qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                    continue; // reached through its spin box
                if (!edit || (!name.isEmpty() && child->objectName() != name)
                    || (name.isEmpty() && index-- > 0))
                    continue;
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, c.value("text").toString());
                if (auto *spin = qobject_cast<QAbstractSpinBox *>(child))
                    spin->interpretText();
                return ok();
            }
            return fail("no such field");
        }
        if (cmd == "fileDialog") { // types a path into the open file dialog and accepts
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return fail("no file dialog open");
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit)
                return fail("file dialog without a name field");
            edit->setText(c.value("path").toString());
            QPointer<QLineEdit> guarded(edit);
            later([guarded] {
                if (guarded)
                    QTest::keyClick(guarded, Qt::Key_Return);
            });
            return ok();
        }
        if (cmd == "mouse") { // presses, moves and releases on the canvas, in viewport pixels
            QGraphicsView *view = canvas();
            if (!view || !view->window()->windowHandle())
                return fail("no canvas");
            const QJsonArray points = c.value("points").toArray();
            const bool drag = c.value("drag").toBool();
            const auto modifiers = Qt::KeyboardModifiers(c.value("modifiers").toInt());
            QPointer<QWidget> port = view->viewport();
            // Through the window system, as a real pointer: the canvas reads
            // the held keys from the application's state.
            later([port, points, drag, modifiers] {
                for (int i = 0; port && i < points.size(); ++i) {
                    QWindow *window = port->window()->windowHandle();
                    const QPoint p = port->mapTo(port->window(), toPoint(points.at(i)));
                    if (!drag) {
                        // A press and its release a moment apart, as a hand clicks.
                        QTest::mouseMove(window, p);
                        QTest::mousePress(window, Qt::LeftButton, modifiers, p);
                        QTest::qWait(50);
                        QTest::mouseRelease(window, Qt::LeftButton, modifiers, p);
                    } else if (i == 0) {
                        QTest::mouseMove(window, p);
                        QTest::mousePress(window, Qt::LeftButton, modifiers, p);
                    } else {
                        QTest::mouseMove(window, p);
                        if (i == points.size() - 1)
                            QTest::mouseRelease(window, Qt::LeftButton, modifiers, p);
                    }
                    QTest::qWait(50);
                }
            });
            return ok();
        }
        if (cmd == "key") { // a key sequence through the window system
            const QKeySequence sequence(c.value("keys").toString());
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                w = mainWindow();
            // Xvfb runs no window manager: the driver activates the window
            // the keys are for, as a click on its title would.
            if (c.value("to").toString() == QLatin1String("canvas") && canvas())
                w = canvas();
            if (w) {
                QApplication::setActiveWindow(w->window());
                w->setFocus(Qt::OtherFocusReason);
            }
            if (!w || sequence.isEmpty() || !w->window()->windowHandle())
                return fail("no key target");
            QPointer<QWidget> guarded(w);
            later([guarded, sequence] {
                if (!guarded)
                    return;
                const int k = sequence[0];
                QTest::keyClick(guarded->window()->windowHandle(),
                                Qt::Key(k & ~Qt::KeyboardModifierMask),
                                Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask));
            });
            return ok();
        }
        if (cmd == "fields") { // the texts of the main window's line edits, in order
            QWidget *main = mainWindow();
            if (!main)
                return fail("no main window");
            QJsonArray texts;
            for (QLineEdit *edit : main->findChildren<QLineEdit *>())
                if (edit->isVisible())
                    texts.append(edit->text());
            return ok({ { "texts", texts } });
        }
        if (cmd == "scene") { // the top-level items of the current canvas
            QGraphicsView *view = canvas();
            if (!view || !view->scene())
                return fail("no canvas");
            QJsonArray items;
            for (QGraphicsItem *item : view->scene()->items(Qt::AscendingOrder)) {
                if (item->parentItem() || !item->isVisible())
                    continue;
                const QRectF r = item->sceneBoundingRect();
                items.append(
                    QJsonObject { { "type", item->type() },
                                  { "selected", item->isSelected() },
                                  { "rect", QJsonArray { r.x(), r.y(), r.width(), r.height() } } });
            }
            const QPointF origin = view->mapToScene(QPoint(0, 0));
            const QPointF far
                = view->mapToScene(QPoint(view->viewport()->width(), view->viewport()->height()));
            const QSize size = view->viewport()->size();
            return ok({ { "items", items },
                        { "viewportSize", QJsonArray { size.width(), size.height() } },
                        { "viewTopLeft", pointArray(origin) },
                        { "viewBottomRight", pointArray(far) } });
        }
        if (cmd == "tabs") {
            QWidget *main = mainWindow();
            QJsonArray tabs;
            QString current;
            if (main)
                for (QTabBar *bar : main->findChildren<QTabBar *>())
                    if (bar->isVisible()) {
                        for (int i = 0; i < bar->count(); ++i)
                            tabs.append(bar->tabText(i));
                        current = bar->tabText(bar->currentIndex());
                    }
            return ok({ { "tabs", tabs }, { "current", current } });
        }
        if (cmd == "selectTab") { // a click on the design tab whose text holds the given text
            QWidget *main = mainWindow();
            const QString text = c.value("text").toString();
            if (main)
                for (QTabBar *bar : main->findChildren<QTabBar *>())
                    for (int i = 0; bar->isVisible() && i < bar->count(); ++i)
                        if (bar->tabText(i).contains(text)) {
                            QPointer<QTabBar> guarded(bar);
                            const QPoint at = bar->tabRect(i).center();
                            later([guarded, at] {
                                if (guarded)
                                    QTest::mouseClick(guarded, Qt::LeftButton, Qt::NoModifier, at);
                            });
                            return ok();
                        }
            return fail("no tab " + text);
        }
        if (cmd == "drop") { // files dropped on the main window
            QWidget *main = mainWindow();
            if (!main)
                return fail("no main window");
            QList<QUrl> urls;
            for (const QJsonValue &v : c.value("files").toArray())
                urls.append(QUrl::fromLocalFile(v.toString()));
            QPointer<QWidget> guarded(main);
            later([guarded, urls] {
                if (!guarded)
                    return;
                QMimeData data;
                data.setUrls(urls);
                const QPoint at = guarded->rect().center();
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(guarded, &enter);
                if (!enter.isAccepted())
                    return;
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(guarded, &drop);
            });
            return ok();
        }
        if (cmd == "screenshot" && c.value("of").toString() == QLatin1String("page")) {
            for (QWindow *w : QGuiApplication::allWindows())
                if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->isVisible())
                    return quick->grabWindow().save(c.value("path").toString(), "PNG")
                        ? ok()
                        : fail("screenshot not written");
            return fail("no page shown");
        }
        if (cmd == "screenshot") {
            QWidget *w = target(c.value("of").toString());
            if (!w)
                return fail("nothing to photograph");
            if (!w->grab().save(c.value("path").toString(), "PNG"))
                return fail("screenshot not written");
            return ok({ { "window", describe(w) } });
        }
        if (cmd == "quickClick" || cmd == "quickText" || cmd == "quickFind") {
            QQuickWindow *window = nullptr;
            QQuickItem *item = quickItem(c.value("name").toString(), &window);
            if (!item)
                return fail("no visible page item " + c.value("name").toString());
            const QPoint centre
                = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            if (cmd == "quickFind")
                return ok({ { "text", item->property("text").toString() },
                            { "at", QJsonArray { centre.x(), centre.y() } } });
            QPointer<QQuickWindow> guarded(window);
            QPointer<QQuickItem> target(item);
            const QString text = c.value("text").toString();
            const bool typing = cmd == "quickText";
            // No window manager gives the page window the keyboard; the
            // driver does, then clicks and types as a hand would. Typing runs
            // now: QTest's event processing would let a deferred command of
            // the test run between the keys.
            const auto click = [guarded, centre] {
                if (!guarded)
                    return;
                guarded->requestActivate();
                QTest::mouseClick(guarded.data(), Qt::LeftButton, Qt::NoModifier, centre);
            };
            if (!typing) {
                later(click); // may open a dialog
                return ok();
            }
            click();
            if (target) {
                target->forceActiveFocus(Qt::MouseFocusReason);
                QMetaObject::invokeMethod(target, "selectAll");
                for (const QChar ch : text)
                    QTest::keyClick(guarded.data(), ch.toLatin1());
            }
            return ok();
        }
        if (cmd == "quickState") { // properties of a page item or of the nearest item around it
            QQuickWindow *window = nullptr;
            QQuickItem *item = quickItem(c.value("name").toString(), &window);
            if (!item)
                return fail("no visible page item " + c.value("name").toString());
            QJsonObject values;
            for (const QJsonValue &name : c.value("properties").toArray()) {
                const QByteArray property = name.toString().toLatin1();
                for (QQuickItem *at = item; at; at = at->parentItem()) {
                    if (at->metaObject()->indexOfProperty(property) < 0)
                        continue;
                    QVariant value = at->property(property);
                    if (value.userType() == qMetaTypeId<QJSValue>())
                        value = value.value<QJSValue>().toVariant();
                    values.insert(name.toString(), QJsonValue::fromVariant(value));
                    break;
                }
            }
            return ok({ { "values", values } });
        }
        if (cmd == "quickTexts") { // every visible text of the pages, with its centre
            QJsonArray list;
            for (QWindow *w : QGuiApplication::allWindows())
                if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->isVisible())
                    collectTexts(quick->contentItem(), list);
            return ok({ { "texts", list } });
        }
        if (cmd == "quickClickAt") {
            QQuickWindow *window = nullptr;
            for (QWindow *w : QGuiApplication::allWindows())
                if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->isVisible())
                    window = quick;
            if (!window)
                return fail("no page window");
            QPointer<QQuickWindow> guarded(window);
            const QPoint p = toPoint(c.value("at"));
            const bool twice = c.value("double").toBool();
            later([guarded, p, twice] {
                if (!guarded)
                    return;
                if (twice)
                    QTest::mouseDClick(guarded.data(), Qt::LeftButton, Qt::NoModifier, p);
                else
                    QTest::mouseClick(guarded.data(), Qt::LeftButton, Qt::NoModifier, p);
            });
            return ok();
        }
        return fail("unknown command " + cmd);
    }

    static void collectTexts(QQuickItem *item, QJsonArray &list)
    {
        if (!item || !item->isVisible())
            return;
        const QString text = item->property("text").toString();
        if (!text.isEmpty() && item->width() > 0 && item->height() > 0) {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            list.append(QJsonObject { { "text", text }, { "at", pointArray(centre) } });
        }
        for (QQuickItem *child : item->childItems())
            collectTexts(child, list);
    }

    // The visible tool button whose action reads text (or is named text).
    static QToolButton *actionButton(const QString &text)
    {
        QWidget *main = mainWindow();
        if (!main)
            return nullptr;
        for (QToolButton *b : main->findChildren<QToolButton *>()) {
            QAction *a = b->defaultAction();
            if (a && b->isVisible() && (plain(a->text()) == text || a->objectName() == text))
                return b;
        }
        return nullptr;
    }

    // Clicks the entry of the open popup menu that shows the action.
    static void pickFromPopup(const QString &text)
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->isVisible() && (plain(a->text()) == text || a->objectName() == text)) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(a).center());
                return;
            }
        }
        menu->close();
    }

    // The visible extension button of the tool bar that holds the action.
    static QToolButton *extensionHolding(const QString &text)
    {
        QWidget *main = mainWindow();
        if (!main)
            return nullptr;
        for (QToolBar *bar : main->findChildren<QToolBar *>()) {
            for (QAction *a : bar->actions()) {
                if (plain(a->text()) != text && a->objectName() != text)
                    continue;
                auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
                if (more && more->isVisible())
                    return more;
            }
        }
        return nullptr;
    }

    QLocalSocket m_socket;
    int m_jobs = 0; // deferred jobs so far
    int m_deferred = 0; // the job the command being run deferred
    QSet<int> m_running;
};

} // namespace

class UiDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "uidriver.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        const QString server = qEnvironmentVariable("ZORBIX_UI_DRIVER_SOCKET");
        if (server.isEmpty())
            return nullptr;
        return new UiDriver(server);
    }
};

#include "uidriverplugin.moc"
