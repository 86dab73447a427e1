#include "SceneRenderer.h"

#include "platform/overlays/ActionSheet.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/PhoneWindow.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

namespace {
void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

SceneRenderer::SceneRenderer(const QDir &folder, int settleMs)
    : m_folder(folder)
    , m_settleMs(settleMs) {}

QString SceneRenderer::render(const QString &sceneId) {
    return render(sceneId, {}, sceneId);
}

SceneRenderer::Action SceneRenderer::invoking(const QByteArray &method) {
    return [method](ViewController *scene) { return QMetaObject::invokeMethod(scene, method.constData()); };
}

QString SceneRenderer::render(const QString &sceneId, const Action &action, const QString &fileName) {
    ViewController *scene = Storyboard::main().instantiate(sceneId);
    if (!scene)
        return {};
    // A page that can hand over to another screen at once (the home page's quick start) shows itself here.
    if (scene->metaObject()->indexOfProperty("isQuick") >= 0)
        scene->setProperty("isQuick", QStringLiteral("1"));
    if (const Preparation prepare = m_preparations.value(sceneId))
        prepare(scene);
    QString path;
    {
        PhoneWindow window;
        window.setWindowTitle(sceneId);
        window.setRootController(new NavigationController(scene));
        window.show();
        // Active, as the one window on a phone is: a field it focuses gets the keyboard bar.
        QApplication::setActiveWindow(&window);
        // Lets the scene lay out, start its timers and settle its first requests.
        runEventLoop(m_settleMs);
        const bool ran = !action || action(scene);
        if (ran) {
            if (action)
                runEventLoop(m_settleMs);
            const QPixmap shot = window.grab();
            path = m_folder.filePath(fileName + QStringLiteral(".png"));
            if (!shot.save(path, "PNG"))
                path.clear();
        }
    }
    // Whatever the scene left on screen goes with it.
    ProgressHUD::reset();
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->dismiss();
    for (ActionSheet *sheet : ActionSheet::visibleSheets())
        sheet->dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return path;
}

void SceneRenderer::setPreparation(const QString &sceneId, Preparation preparation) {
    m_preparations.insert(sceneId, std::move(preparation));
}

QStringList SceneRenderer::renderAll(const QStringList &sceneIds) {
    QStringList written;
    for (const QString &sceneId : sceneIds) {
        const QString path = render(sceneId);
        if (!path.isEmpty())
            written.append(path);
    }
    return written;
}
