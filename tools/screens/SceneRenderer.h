#pragma once

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class ViewController;

// Renders scenes of the registry "Main", each at the root of a navigation stack in a 375 x 667 phone window,
// to <folder>/<scene identifier>.png.
class SceneRenderer {
public:
    explicit SceneRenderer(const QDir &folder, int settleMs = 300);

    // The path written, or an empty text when the scene is unknown or the file cannot be written.
    QString render(const QString &sceneId);
    // The scene after it settled and then ran action, which brings it to a state a user would (a pop-up open,
    // a field being edited); to <fileName>.png. An action that returns false could not, and nothing is
    // written.
    using Action = std::function<bool(ViewController *scene)>;
    QString render(const QString &sceneId, const Action &action, const QString &fileName);
    // The same with the scene's invokable method of that name as the action.
    static Action invoking(const QByteArray &method);
    QStringList renderAll(const QStringList &sceneIds);

    // Hands a scene what the screen before it would (a list's category, a page's address) before it loads.
    using Preparation = std::function<void(ViewController *scene)>;
    void setPreparation(const QString &sceneId, Preparation preparation);

private:
    QDir m_folder;
    int m_settleMs;
    QHash<QString, Preparation> m_preparations;
};
