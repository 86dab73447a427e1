/*
 * Maps scene identifiers to screen factories and segue identifiers to definitions in one shared
 * registry; instantiate() runs a scene's factory and sets the scene identifier on the new screen.
 */
#include "platform/screens/Storyboard.h"

#include "platform/screens/ViewController.h"

#include <algorithm>

Storyboard &Storyboard::main() {
    // Built on the first call and shared by every caller after it.
    static Storyboard board;
    return board;
}

void Storyboard::registerScene(const QString &sceneId, Factory factory) {
    m_scenes.insert(sceneId, std::move(factory));
}

void Storyboard::registerSegue(const QString &segueId, const QString &sceneId, SegueKind kind) {
    m_segues.insert(segueId, SegueDefinition{segueId, sceneId, kind});
}

bool Storyboard::hasScene(const QString &sceneId) const {
    return m_scenes.contains(sceneId);
}

bool Storyboard::hasSegue(const QString &segueId) const {
    return m_segues.contains(segueId);
}

std::optional<SegueDefinition> Storyboard::segue(const QString &segueId) const {
    const auto found = m_segues.constFind(segueId);
    if (found == m_segues.constEnd())
        return std::nullopt;
    return *found;
}

QStringList Storyboard::sceneIdentifiers() const {
    QStringList ids = m_scenes.keys();
    // QHash keys come in no set order, so sorting keeps the list stable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

ViewController *Storyboard::instantiate(const QString &sceneId) const {
    const auto found = m_scenes.constFind(sceneId);
    // An unknown identifier and an empty factory both give null.
    if (found == m_scenes.constEnd() || !*found)
        return nullptr;
    ViewController *controller = (*found)();
    // A factory may itself return null, which is passed on untouched.
    if (controller)
        controller->setSceneIdentifier(sceneId);
    return controller;
}

void Storyboard::clear() {
    m_scenes.clear();
    m_segues.clear();
    m_initialScene.clear();
}
