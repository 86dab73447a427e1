#pragma once

#include "PickedMedia.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Takes a photo with the camera (Qt Multimedia) or picks one from the pictures folder (a library view inside
// the window). Exactly one of didFinishPicking / didCancel follows present(). Nothing runs a nested event
// loop, and a picked file is not decoded here: PickedMedia::image() does that where the caller runs it.
class ImagePicker : public QObject {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
    enum class CameraAuthorization { NotDetermined, Restricted, Denied, Authorized };

    explicit ImagePicker(QObject *parent = nullptr);
    ~ImagePicker() override;

    static bool isSourceTypeAvailable(SourceType type);
    static CameraAuthorization cameraAuthorizationStatus();

    void setSourceType(SourceType type) { m_sourceType = type; }
    SourceType sourceType() const { return m_sourceType; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    bool allowsEditing() const { return m_allowsEditing; }

    // Shows the picker over the window of parent.
    void present(QWidget *parent);
    void dismiss();
    bool isPresented() const { return m_presented; }

    // What a picker yields instead of asking the user (tests, benchmarks): the media, or nullopt for a
    // cancel. Empty: ask the user.
    using Source = std::function<std::optional<PickedMedia>(SourceType type)>;
    static void setInjectedSource(Source source);
    // Tests: whether a camera counts as present (unset: ask Qt Multimedia).
    static void setCameraAvailableOverride(std::optional<bool> available);
    static void setCameraAuthorizationOverride(std::optional<CameraAuthorization> status);

signals:
    void didFinishPicking(const PickedMedia &media);
    void didCancel();

private:
    void presentLibrary(QWidget *parent);
    void presentCamera(QWidget *parent);
    void finishWithFile(const QString &path);

    SourceType m_sourceType = SourceType::PhotoLibrary;
    bool m_allowsEditing = false;
    bool m_presented = false;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_focusBefore;
};
