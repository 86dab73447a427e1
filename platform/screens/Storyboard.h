#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ViewController;

enum class SegueKind {
    Push,    // onto the source screen's stack
    Present, // the destination at the root of a new stack presented over the source's stack
};

struct SegueDefinition {
    QString identifier;
    QString destinationScene;
    SegueKind kind = SegueKind::Push;
};

// Scene identifiers to screen factories and segue identifiers to (destination scene, kind).
// Registering an identifier again replaces the entry (tests put stand-ins in this way).
class Storyboard {
public:
    using Factory = std::function<ViewController *()>;

    static Storyboard &main();

    void registerScene(const QString &sceneId, Factory factory);
    void registerSegue(const QString &segueId, const QString &sceneId, SegueKind kind);
    bool hasScene(const QString &sceneId) const;
    bool hasSegue(const QString &segueId) const;
    std::optional<SegueDefinition> segue(const QString &segueId) const;
    QStringList sceneIdentifiers() const; // sorted

    // A new screen with its scene identifier set; null for an unknown scene.
    ViewController *instantiate(const QString &sceneId) const;

    void setInitialScene(const QString &sceneId) { m_initialScene = sceneId; }
    QString initialScene() const { return m_initialScene; }
    ViewController *instantiateInitial() const { return instantiate(m_initialScene); }

    void clear();

private:
    QHash<QString, Factory> m_scenes;
    QHash<QString, SegueDefinition> m_segues;
    QString m_initialScene;
};
