/*
 * Shows a licence photo as a full-screen overlay that fades in and out, fitting a reduced copy of
 * the picture into a zoomable scroll area. BtnTouch records the back-end and local paths, toggles
 * the overlay between shown (m_isShow 0) and hidden (-1), and calls loadImage. loadImage starts a
 * background decode of the local file and a back-end load, both tagged with a generation number so
 * only results for the latest request reach showReduced. The viewport's event filter turns wheel
 * turns into zoom steps, left drags into scrolling and short taps into hiding; Esc also hides, and
 * focus is taken on showing and handed back on hiding.
 */
#include "UploadImagePreview.h"

#include "core/Clock.h"
#include "platform/media/ImageAddress.h"
#include "platform/media/ImageLoader.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Fade durations in milliseconds, passed through Clock::scaled before use.
constexpr int ShowMs = 300;
constexpr int HideMs = 200;
// Height left free at the bottom of the overlay area when there is no parent widget to fill.
constexpr int BarHeight = 64;
// Bounds that applyZoom clamps to; MaxZoom also sets how large a decoded copy is kept
// (largestShown).
constexpr double MinZoom = 1.0;
constexpr double MaxZoom = 2.0;

// The picture reduced (aspect kept) to fit bound, never enlarged.
QImage reducedToFit(const QImage &image, const QSize &bound) {
    // A null image, or one already within bound on both sides, is returned as is; e.g. 800x600
    // within 1000x1000 stays 800x600, while 2000x1000 becomes 1000x500.
    if (image.isNull() || (image.width() <= bound.width() && image.height() <= bound.height()))
        return image;
    return image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Returns a null image when the file cannot be read, since read() then yields null and
// reducedToFit passes it through.
QImage decodedToFit(const QString &path, const QSize &bound) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Formats that can decode at a smaller size (JPEG) do so; the others are reduced once decoded.
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height())) {
        // Example: 4000x3000 with bound 1000x1000 becomes 1000x750 before decoding.
        size.scale(bound, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    // reducedToFit still runs, so a format that ignored setScaledSize or reported no size is
    // brought within bound too.
    return reducedToFit(reader.read(), bound);
}

// Runs work off the UI thread and hands its picture to done on the UI thread, while context lives.
template <typename Work, typename Done> void offTheUiThread(QObject *context, Work work, Done done) {
    // The watcher is parented to context, so if context is destroyed first the watcher and its
    // connection go with it and done is never called; otherwise it deletes itself after delivering
    // its one result.
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(work));
}
} // namespace

// Starts hidden; the content views are not built until the first showAlertView.
UploadImagePreview::UploadImagePreview(const QRect &frame, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("imagePreview"));
    // StrongFocus lets the preview take the keyboard, so keyPressEvent sees Esc.
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(frame);
    hide();
}

QUrl UploadImagePreview::imageUrl(const QString &path) {
    return ImageAddress::onImageHost(path);
}

// Any m_isShow other than 0 means hidden, so the call shows; when shown it hides. The picture is
// loaded on both paths, so a hiding call still picks up changed paths.
void UploadImagePreview::BtnTouch(const QString &webImagePath, const QString &placeholderImagePath) {
    m_webImagePath = webImagePath;
    m_locationImagePath = placeholderImagePath;
    if (m_isShow != 0) {
        m_isShow = 0;
        showAlertView();
    } else {
        hideExtendedChooseView();
    }
    loadImage();
}

void UploadImagePreview::showAlertView() {
    // The overlay covers the parent; with no parent it keeps its own size.
    const QSize screen = parentWidget() ? parentWidget()->size() : size();
    // Built once; later showings reuse these views and only resize the outer widget.
    if (!m_bgView) {
        const QRect area(0, 0, screen.width(), screen.height() - (parentWidget() ? 0 : BarHeight));
        m_bgView = new QWidget(this);
        m_bgView->setObjectName(QStringLiteral("bgView"));
        m_bgView->setAttribute(Qt::WA_StyledBackground);
        m_bgView->setStyleSheet(QStringLiteral("#bgView { background: rgba(0,0,0,128); }"));
        m_bgView->setGeometry(area);

        m_mainView = new QScrollArea(this);
        m_mainView->setObjectName(QStringLiteral("mainView"));
        m_mainView->setGeometry(area);
        m_mainView->setFrameShape(QFrame::NoFrame);
        m_mainView->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        m_mainView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_mainView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_mainView->setAlignment(Qt::AlignCenter);

        // The loading text and the photo label both span the whole content, so the text shows
        // through while the label has no pixmap.
        auto *content = new QWidget;
        content->resize(area.size());
        m_loadingLabel = new QLabel(QStringLiteral("正在加载..."), content);
        m_loadingLabel->setAlignment(Qt::AlignCenter);
        m_loadingLabel->setStyleSheet(QStringLiteral("color: white;"));
        m_loadingLabel->setGeometry(content->rect());
        m_imageview = new QLabel(content);
        m_imageview->setObjectName(QStringLiteral("imageview"));
        m_imageview->setAlignment(Qt::AlignCenter);
        m_imageview->setGeometry(content->rect());
        m_mainView->setWidget(content);
        // Mouse and wheel events on the viewport reach eventFilter.
        m_mainView->viewport()->installEventFilter(this);

        // The opacity effect on the whole preview is what fade animates.
        m_effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_effect);
    }
    setGeometry(QRect(QPoint(0, 0), screen));
    // Every showing starts unzoomed.
    applyZoom(MinZoom);
    show();
    raise();
    // Remembers where focus was, ignoring the preview itself, so hiding can return it.
    if (QWidget *focus = QApplication::focusWidget(); focus != this)
        m_focusBefore = focus;
    setFocus(Qt::OtherFocusReason);
    fade(0.2, 1.0, ShowMs, false);
}

void UploadImagePreview::hideExtendedChooseView() {
    // Already hidden: no second fade or focus change.
    if (m_isShow == -1)
        return;
    m_isShow = -1;
    // Focus is returned only if the preview holds it, and only to a widget still visible and
    // enabled; otherwise it is cleared.
    if (hasFocus()) {
        if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    m_focusBefore = nullptr;
    // The widget itself is hidden only when this fade ends.
    fade(1.0, 0.2, HideMs, true);
}

void UploadImagePreview::keyPressEvent(QKeyEvent *event) {
    // Esc hides only while shown; other keys, and Esc while hidden, go to QWidget.
    if (event->key() == Qt::Key_Escape && m_isShow == 0) {
        hideExtendedChooseView();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool UploadImagePreview::focusNextPrevChild(bool) {
    // What lies under the preview cannot be reached while it shows.
    return true;
}

void UploadImagePreview::imageTappedAction() {
    hideExtendedChooseView();
}

void UploadImagePreview::fade(qreal from, qreal to, int durationMs, bool removeAfter) {
    // Nothing to animate before the first showing has built m_effect.
    if (!m_effect)
        return;
    auto *animation = new QPropertyAnimation(m_effect, "opacity", this);
    animation->setDuration(Clock::scaled(durationMs));
    animation->setStartValue(from);
    animation->setEndValue(to);
    if (removeAfter) {
        connect(animation, &QPropertyAnimation::finished, this, [this] {
            // A show that came during the fade keeps the preview.
            if (m_isShow == -1)
                hide();
        });
    }
    // The animation deletes itself when it stops.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void UploadImagePreview::loadImage() {
    // Before the first showing there is no view to fill, and m_loadedPicture stays unchanged so a
    // later call still loads.
    if (!m_imageview)
        return;
    // The same picture as last time (the same back-end path, the same local file unchanged) is shown
    // already, or on its way.
    const QFileInfo local(m_locationImagePath);
    // The key joins both paths with the local file's modification time and size, -1 marking a
    // missing file; e.g. a file re-saved under the same name gets a new time and is loaded again.
    const QString picture = m_webImagePath + QLatin1Char('\n') + m_locationImagePath + QLatin1Char('\n') +
                            QString::number(local.exists() ? local.lastModified().toMSecsSinceEpoch() : -1) +
                            QLatin1Char('/') + QString::number(local.size());
    if (picture == m_loadedPicture)
        return;
    m_loadedPicture = picture;
    // Bumping the generation makes results of earlier loads drop out in showReduced and in the
    // back-end callback.
    const int generation = ++m_generation;
    m_fromBackEnd = false;
    // Clears the old photo so the loading text shows meanwhile.
    setPhoto(QImage());
    // The reduction bound is taken now, from the current view size times MaxZoom.
    const QSize bound = largestShown();
    // The local file is decoded in the background as placeholder; the back-end load below starts
    // whether or not it exists.
    if (!m_locationImagePath.isEmpty() && local.exists()) {
        const QString path = m_locationImagePath;
        offTheUiThread(
            this, [path, bound] { return decodedToFit(path, bound); },
            [this, generation](const QImage &image) { showReduced(image, generation, false); });
    }
    const QUrl url = imageUrl(m_webImagePath);
    // An invalid URL leaves only the placeholder.
    if (!url.isValid())
        return;
    ImageLoader::shared().load(url, this, [this, generation, bound](const QImage &image) {
        // A null or outdated back-end image is dropped before any reduction work is spent on it.
        if (image.isNull() || generation != m_generation)
            return;
        offTheUiThread(
            this, [image, bound] { return reducedToFit(image, bound); },
            [this, generation](const QImage &reduced) { showReduced(reduced, generation, true); });
    });
}

void UploadImagePreview::showReduced(const QImage &image, int generation, bool fromBackEnd) {
    // A placeholder never replaces the photo from the back end.
    if (image.isNull() || generation != m_generation || (m_fromBackEnd && !fromBackEnd))
        return;
    // Once a back-end picture is shown, m_fromBackEnd stays true until the next loadImage resets
    // it.
    m_fromBackEnd = fromBackEnd;
    setPhoto(image);
}

QSize UploadImagePreview::largestShown() const {
    const QSize area = m_mainView ? m_mainView->size() : size();
    // e.g. a 400x600 view gives 800x1200 at MaxZoom 2.
    return area * MaxZoom;
}

void UploadImagePreview::setPhoto(const QImage &image) {
    // The new photo is fitted at the current zoom; a null image empties the label.
    m_photo = image;
    applyZoom(m_zoom);
}

void UploadImagePreview::applyZoom(double zoom) {
    // Clamped to 1..2; e.g. wheel steps of 0.1 from 1.95 stop at 2.
    m_zoom = qBound(MinZoom, zoom, MaxZoom);
    if (!m_mainView)
        return;
    const QSize area = m_mainView->size();
    // The content is the view size times the zoom, so at zoom 1 it exactly fills the view and
    // nothing scrolls.
    const QSize content = area * m_zoom;
    m_mainView->widget()->resize(content);
    m_loadingLabel->setGeometry(QRect(QPoint(0, 0), content));
    m_imageview->setGeometry(QRect(QPoint(0, 0), content));
    if (m_photo.isNull()) {
        m_imageview->setPixmap(QPixmap());
        return;
    }
    // Aspect fit, like the phone's image view.
    m_imageview->setPixmap(
        QPixmap::fromImage(m_photo.scaled(content, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool UploadImagePreview::eventFilter(QObject *watched, QEvent *event) {
    // Only viewport events are handled here; everything else goes to QWidget::eventFilter.
    if (m_mainView && watched == m_mainView->viewport()) {
        switch (event->type()) {
        case QEvent::Wheel: {
            // The wheel zooms, as a pinch does.
            const auto *wheel = static_cast<QWheelEvent *>(event);
            // Only the wheel's direction counts: each event moves the zoom by 0.1, up for a
            // positive delta.
            applyZoom(m_zoom + (wheel->angleDelta().y() > 0 ? 0.1 : -0.1));
            return true;
        }
        case QEvent::MouseButtonPress:
            // The press is not consumed, so the scroll area still sees it.
            m_pressPosition = static_cast<QMouseEvent *>(event)->position().toPoint();
            m_dragPosition = m_pressPosition;
            return false;
        case QEvent::MouseMove: {
            // A drag moves a zoomed photo, as a finger does.
            const auto *move = static_cast<QMouseEvent *>(event);
            if (!(move->buttons() & Qt::LeftButton))
                return false;
            const QPoint at = move->position().toPoint();
            const QPoint delta = at - m_dragPosition;
            m_dragPosition = at;
            // Scrolls opposite to the drag so the photo follows the pointer.
            m_mainView->horizontalScrollBar()->setValue(m_mainView->horizontalScrollBar()->value() -
                                                        delta.x());
            m_mainView->verticalScrollBar()->setValue(m_mainView->verticalScrollBar()->value() - delta.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // A tap, not a drag, hides the preview.
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            // Less than 8 pixels of Manhattan distance between press and release counts as a tap.
            if ((at - m_pressPosition).manhattanLength() < 8)
                imageTappedAction();
            return false;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
