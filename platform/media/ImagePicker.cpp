/*
 * Shows a picker as a child widget covering the parent's window and reports the outcome through
 * didFinishPicking or didCancel. The picker is either a camera view built from Qt Multimedia or a
 * PhotoLibraryView opened on the pictures folder. Function-local statics shared by every picker
 * let tests replace the user with an injected Source, and replace the camera's presence and
 * authorization. present() records which widget had focus, and dismiss() returns focus there
 * before it hides the view held in m_view and schedules its deletion.
 */
#include "ImagePicker.h"

#include "PhotoLibraryView.h"

#include <QApplication>
#include <QCamera>
#include <QDir>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QListView>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

const QString PhotoMediaType = QStringLiteral("public.image");

// Built on first use and shared by every picker, so setting it affects all of them. While it is
// empty, present() shows the real view.
ImagePicker::Source &injectedSource() {
    static ImagePicker::Source source;
    return source;
}

std::optional<bool> &cameraOverride() {
    static std::optional<bool> available;
    return available;
}

std::optional<ImagePicker::CameraAuthorization> &authorizationOverride() {
    static std::optional<ImagePicker::CameraAuthorization> status;
    return status;
}

} // namespace

ImagePicker::ImagePicker(QObject *parent)
    : QObject(parent) {}

ImagePicker::~ImagePicker() {
    delete m_view;
}

bool ImagePicker::isSourceTypeAvailable(SourceType type) {
    if (type != SourceType::Camera)
        return true;
    // A set override wins over the device list, so a test gets the same answer whatever cameras
    // the machine has.
    if (cameraOverride())
        return *cameraOverride();
    return !QMediaDevices::videoInputs().isEmpty();
}

ImagePicker::CameraAuthorization ImagePicker::cameraAuthorizationStatus() {
    if (authorizationOverride())
        return *authorizationOverride();
    // A desktop asks nobody: a camera that exists may be used.
    return isSourceTypeAvailable(SourceType::Camera) ? CameraAuthorization::Authorized
                                                     : CameraAuthorization::Restricted;
}

void ImagePicker::setInjectedSource(Source source) {
    injectedSource() = std::move(source);
}

void ImagePicker::setCameraAvailableOverride(std::optional<bool> available) {
    cameraOverride() = available;
}

void ImagePicker::setCameraAuthorizationOverride(std::optional<CameraAuthorization> status) {
    authorizationOverride() = status;
}

void ImagePicker::present(QWidget *parent) {
    m_presented = true;
    m_focusBefore = QApplication::focusWidget();
    // With an injected source no view is built. The source is asked on a zero-delay timer, so its
    // signal arrives after present() returns, as a user's answer would.
    if (injectedSource()) {
        const SourceType type = m_sourceType;
        // The source type is copied now, so a setSourceType before the timer fires does not change
        // what is asked. The source is read again inside the lambda: if it was cleared meanwhile,
        // the result is a cancel.
        QTimer::singleShot(0, this, [this, type] {
            const std::optional<PickedMedia> picked =
                injectedSource() ? injectedSource()(type) : std::nullopt;
            if (picked)
                emit didFinishPicking(*picked);
            else
                emit didCancel();
        });
        return;
    }
    // SavedPhotosAlbum and PhotoLibrary both get the library view.
    if (m_sourceType == SourceType::Camera)
        presentCamera(parent);
    else
        presentLibrary(parent);
}

void ImagePicker::dismiss() {
    m_presented = false;
    // The focus goes back where it was, or nowhere: hiding a focused view would hand it to the next field
    // of the window, which then scrolls into view and brings up the keyboard bar.
    QWidget *focus = QApplication::focusWidget();
    // Focus is moved only when it sits inside the picker's view; m_focusBefore is a QPointer, so a
    // widget deleted meanwhile reads as null and focus is cleared instead.
    if (m_view && focus && m_view->isAncestorOf(focus)) {
        if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        else
            focus->clearFocus();
    }
    if (m_view) {
        m_view->hide();
        // deleteLater lets a dismiss called from one of the view's own signal handlers return
        // before the widget goes. Once it is deleted, the QPointer reads null, so the destructor's
        // delete does nothing.
        m_view->deleteLater();
    }
}

void ImagePicker::presentLibrary(QWidget *parent) {
    // The pictures folder, or the home folder where there is none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    // Parenting to the top-level window makes the view cover it; with no parent it becomes a
    // window of its own.
    auto *library = new PhotoLibraryView(folder, parent ? parent->window() : nullptr);
    m_view = library;
    // The chosen path is wrapped by PickedMedia::fromFile, which reads only the file's header.
    connect(library, &PhotoLibraryView::fileChosen, this, &ImagePicker::finishWithFile);
    connect(library, &PhotoLibraryView::cancelled, this, &ImagePicker::didCancel);
    library->show();
    library->raise();
    // The list takes focus so the keyboard works in it at once.
    library->listView()->setFocus(Qt::OtherFocusReason);
}

void ImagePicker::finishWithFile(const QString &path) {
    emit didFinishPicking(PickedMedia::fromFile(path));
}

void ImagePicker::presentCamera(QWidget *parent) {
    auto *view = new QWidget(parent ? parent->window() : nullptr);
    view->setObjectName(QStringLiteral("cameraPicker"));
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(
        QStringLiteral("#cameraPicker { background: black; } QPushButton { color: white; "
                       "font-size: 17px; border: none; padding: 12px; background: transparent; }"));
    if (parent)
        view->setGeometry(parent->window()->rect());
    auto *video = new QVideoWidget(view);
    // Camera, session and capture are children of the view, so deleting the view also stops and
    // frees them.
    auto *camera = new QCamera(view);
    auto *session = new QMediaCaptureSession(view);
    auto *capture = new QImageCapture(view);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoOutput(video);

    auto *take = new QPushButton(QStringLiteral("拍照"), view);
    auto *cancel = new QPushButton(QStringLiteral("取消"), view);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(take);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(video, 1);
    layout->addLayout(buttons);

    connect(take, &QPushButton::clicked, capture, [capture] { capture->capture(); });
    // Each capture emits didFinishPicking; the capture id is ignored.
    connect(capture, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) {
        emit didFinishPicking(PickedMedia::fromImage(image, PhotoMediaType));
    });
    connect(cancel, &QPushButton::clicked, this, &ImagePicker::didCancel);
    // Any camera error, such as a missing device or a failed start, ends the picker as a cancel.
    connect(camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
        if (error != QCamera::NoError)
            emit didCancel();
    });
    m_view = view;
    view->show();
    view->raise();
    camera->start();
}
