#include "UploadImagePreview.h"

#include "core/Clock.h"
#include "platform/media/ImageAddress.h"
#include "platform/media/ImageLoader.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int ShowMs = 300;
constexpr int HideMs = 200;
constexpr int BarHeight = 64;
constexpr double MinZoom = 1.0;
constexpr double MaxZoom = 2.0;
} // namespace

UploadImagePreview::UploadImagePreview(const QRect &frame, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("imagePreview"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(frame);
    hide();
}

QUrl UploadImagePreview::imageUrl(const QString &path) {
    return ImageAddress::onImageHost(path);
}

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
    const QSize screen = parentWidget() ? parentWidget()->size() : size();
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
        m_mainView->viewport()->installEventFilter(this);

        m_effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_effect);
    }
    setGeometry(QRect(QPoint(0, 0), screen));
    applyZoom(MinZoom);
    show();
    raise();
    if (QWidget *focus = QApplication::focusWidget(); focus != this)
        m_focusBefore = focus;
    setFocus(Qt::OtherFocusReason);
    fade(0.2, 1.0, ShowMs, false);
}

void UploadImagePreview::hideExtendedChooseView() {
    if (m_isShow == -1)
        return;
    m_isShow = -1;
    if (hasFocus()) {
        if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    m_focusBefore = nullptr;
    fade(1.0, 0.2, HideMs, true);
}

void UploadImagePreview::keyPressEvent(QKeyEvent *event) {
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
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void UploadImagePreview::loadImage() {
    if (!m_imageview)
        return;
    QImage placeholder;
    if (!m_locationImagePath.isEmpty() && QFile::exists(m_locationImagePath))
        placeholder.load(m_locationImagePath);
    setPhoto(placeholder);
    const QUrl url = imageUrl(m_webImagePath);
    if (!url.isValid())
        return;
    ImageLoader::shared().load(url, m_imageview, [this](const QImage &image) {
        if (!image.isNull())
            setPhoto(image);
    });
}

void UploadImagePreview::setPhoto(const QImage &image) {
    m_photo = image;
    applyZoom(m_zoom);
}

void UploadImagePreview::applyZoom(double zoom) {
    m_zoom = qBound(MinZoom, zoom, MaxZoom);
    if (!m_mainView)
        return;
    const QSize area = m_mainView->size();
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
    if (m_mainView && watched == m_mainView->viewport()) {
        switch (event->type()) {
        case QEvent::Wheel: {
            // The wheel zooms, as a pinch does.
            const auto *wheel = static_cast<QWheelEvent *>(event);
            applyZoom(m_zoom + (wheel->angleDelta().y() > 0 ? 0.1 : -0.1));
            return true;
        }
        case QEvent::MouseButtonPress:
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
            m_mainView->horizontalScrollBar()->setValue(m_mainView->horizontalScrollBar()->value() -
                                                        delta.x());
            m_mainView->verticalScrollBar()->setValue(m_mainView->verticalScrollBar()->value() - delta.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // A tap, not a drag, hides the preview.
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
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
