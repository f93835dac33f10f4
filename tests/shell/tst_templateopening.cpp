#include "canvas/svgview.h"
#include "document/svgdocument.h"
#include "mainwindow/mainframe.h"
#include "services/servicetls.h"
#include "services/trans.h"
#include "shell/shellqml.h"
#include "support/apptestmain.h"
#include "support/scriptedprompt.h"
#include "support/standin.h"

#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

using ZorbixTest::ScriptedPrompt;
using ZorbixTest::StandIn;
using ZorbixTest::TestCertificates;

// The template library page in a view of its own, with the real editor
// window as "mw", as the program shows it after login.
class tst_TemplateOpening : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void doubleClickOpensTheDesignAndHidesTheShell();

private:
    TestCertificates m_certificates;
    // Built from m_certificates, which is declared first and is therefore destroyed after it.
    std::unique_ptr<StandIn> m_service;
};

void tst_TemplateOpening::initTestCase()
{
    QVERIFY2(m_certificates.isValid(), qPrintable(m_certificates.errorString()));
    m_service = std::make_unique<StandIn>(m_certificates);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    // The application was constructed while its configuration pointed at a missing file, so its
    // network manager is renewed now that the service is up and before the page sends a request.
    svgApp->resetNetworkManager();
    installServiceCaCertificates();
    ShellQml::initResources();
    ShellQml::registerTypes();
}

void tst_TemplateOpening::doubleClickOpensTheDesignAndHidesTheShell()
{
    ScriptedPrompt prompt;
    Trans trans;
    CMainFrame frame;
    QPushButton dataButton;
    QPushButton designButton;
    // Last, so that it goes first: its bindings read the objects above.
    QQuickView view;
    QQmlContext *context = view.rootContext();
    context->setContextProperty(QStringLiteral("trans"), &trans);
    context->setContextProperty(QStringLiteral("mw"), &frame);
    context->setContextProperty(QStringLiteral("view"), &view);
    context->setContextProperty(QStringLiteral("databtn"), &dataButton);
    context->setContextProperty(QStringLiteral("databtn1"), &designButton);
    context->setContextProperty(QStringLiteral("$api"), m_service->apiBase());
    context->setContextProperty(QStringLiteral("$admin_id"), 260);
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // A local file is loaded at once, so the context properties and the import path have to be set
    // before this call, and the status can be checked right after it.
    view.setSource(QUrl::fromLocalFile(QStringLiteral(TEMPLATE_HOST_QML)));
    QCOMPARE(view.status(), QQuickView::Ready);
    QQuickItem *root = view.rootObject();
    root->setProperty("accesstoken", m_service->login());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QObject *page = root->property("page").value<QObject *>();
    QVERIFY(page);
    QVariant found;
    const QVariant path = QStringList { QStringLiteral("Car"), QStringLiteral("T-Toyota"),
                                        QStringLiteral("Corolla") };
    // An untyped QML function takes and returns QVariant, and invokeMethod finds it only with
    // those types. Its own result says that the call was made; found says whether the path was
    // picked.
    QVERIFY(QMetaObject::invokeMethod(root, "pickPath", Q_RETURN_ARG(QVariant, found),
                                      Q_ARG(QVariant, path)));
    QVERIFY(found.toBool());
    const QVariantMap result = page->property("result").toMap();
    const QString name = result.value(QStringLiteral("name")).toString();
    QCOMPARE(name, QStringLiteral("丰田 卡罗拉"));

    auto *row = page->property("resultRowArea").value<QQuickItem *>();
    QVERIFY(row);
    // The click needs window coordinates, which are the scene's. A row of 200 by 40 at (10, 100)
    // gives (110, 120).
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    // No wait follows, so the design has to be open by the time the double click has been handled.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());

    // The design is open in the editor, with the template's pictures.
    CSVGView *opened = frame.currentView();
    QVERIFY(opened);
    QCOMPARE(opened->documentName(), name);
    QVERIFY(!opened->document().contentRect().isNull());
    QCOMPARE(opened->modelAlbumImages().size(), 2);
    QVERIFY(opened->modelAlbumImages().at(0).toString().endsWith(
        QStringLiteral("/storage/album/tpl/TOY-COR_1.png")));
    // The design address is the page's, with its time stamp.
    const QString design = result.value(QStringLiteral("design")).toString();
    // Only the part before the time stamp's value is compared, since the test cannot know that
    // value.
    QVERIFY(
        design.startsWith(m_service->url(QStringLiteral("/storage/tpl/TOY-COR.pdb?timestamp="))));
    // The shell made way for the editor.
    QVERIFY(!view.isVisible());
    // The test never shows the buttons, and a widget without a parent starts hidden, so being
    // visible means that the opening showed them.
    QVERIFY(dataButton.isVisible());
    QVERIFY(designButton.isVisible());
    QVERIFY(prompt.messages.isEmpty());
}

ZORBIX_APP_TEST_MAIN(tst_TemplateOpening)
#include "tst_templateopening.moc"
