/*
 * Drives picking, storing and uploading a licence photo for a host screen. Openimagepicker offers
 * camera and album through an action sheet. A picked image is scaled to half size and written as
 * yyzz.png in the documents folder on a single-thread pool while the progress HUD is up. onStored
 * then shows a progress panel and posts the file to /mt/fileUpload. The path returned in msg is
 * kept so PreviewimageAction can show it beside the local file, and photoStored, uploadReplied and
 * uploadSucceeded tell the host how each step ended.
 */
#include "LicencePhotoUpload.h"

#include "UploadImagePreview.h"

#include "app/AppDelegate.h"
#include "core/AppPaths.h"
#include "core/AppState.h"
#include "net/BaseEngine.h"
#include "net/UploadOperation.h"
#include "platform/overlays/ActionSheet.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString ImageType = QStringLiteral("public.image");

// Encodes into memory. An image the format cannot write yields an empty array, which callers treat
// as a failure.
QByteArray encoded(const QImage &image, const char *format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return data;
}

bool writeAtomically(const QString &path, const QByteArray &data) {
    // A saved file is written where a link points: a link in the photo's place is moved aside first.
    QSaveFile file(path);
    // Evaluated left to right: empty data, a link that cannot be moved aside, a failed open or a
    // short write each return false before commit. QSaveFile then discards its temporary file, so
    // the previous photo stays in place.
    return !data.isEmpty() && AppPaths::moveLinkAside(path) && file.open(QIODevice::WriteOnly) &&
           file.write(data) == data.size() && file.commit();
}

// The image drawn at size (context scale 1).
QImage drawnAt(const QImage &image, const QSize &size) {
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return result;
}

QSize scaledBy(const QSize &size, double factor) {
    // Each side is truncated and kept at least 1. For example, 1000×750 at 0.5 gives 500×375, and
    // 1×1 gives 1×1 rather than an empty size.
    return QSize(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor)));
}

// Off the UI thread: the picture decoded, scaled to half, encoded once as PNG (JPEG where PNG yields
// nothing, then its picture as PNG) and written; the written bytes are the ones the upload sends. A file
// is decoded no larger than the half it is scaled to, where its format can.
bool storePhoto(const PickedMedia &media, const QString &path) {
    // half is computed from the bounded source size. For example, a source bounded to 3000×4000
    // gives 1500×2000, so image is asked for at most 3,000,000 pixels.
    const QSize half = scaledBy(PickedMedia::boundedSize(media.size()), 0.5);
    const QImage picked = media.image(qint64(half.width()) * half.height());
    // An undecodable file or a zero-sized half stops here without writing, so the existing photo
    // file is left as it was.
    if (picked.isNull() || half.isEmpty())
        return false;
    const QImage scaled = drawnAt(picked, half);
    QByteArray data = encoded(scaled, "PNG");
    if (data.isEmpty())
        data = encoded(QImage::fromData(encoded(scaled, "JPEG", 100)), "PNG");
    return writeAtomically(path, data);
}
} // namespace

LicencePhotoUpload::LicencePhotoUpload(QWidget *host, QWidget *scrollView, QLineEdit *imageInfo)
    : QObject(host)
    , m_host(host)
    , m_scrollView(scrollView)
    , m_imageInfo(imageInfo) {
    m_imagePreview = new UploadImagePreview(host->rect(), host);
}

LicencePhotoUpload::~LicencePhotoUpload() {
    // Its screen went while the photo was processed: the result is dropped, and so is the HUD.
    if (m_processing)
        ProgressHUD::dismiss();
}

void LicencePhotoUpload::setProgressOffsets(int barY, int textY) {
    m_barY = barY;
    m_textY = textY;
}

// A single pool owned by the application with one thread, so stores from every instance run one at
// a time and never write yyzz.png concurrently.
QThreadPool *LicencePhotoUpload::processingQueue() {
    static QThreadPool *queue = [] {
        auto *pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("upload image"));
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return queue;
}

QString LicencePhotoUpload::licenceFilePath() {
    return QDir(AppPaths::documents()).filePath(QStringLiteral("yyzz.png"));
}

QImage LicencePhotoUpload::scaleImage(const QImage &image, double factor) {
    return drawnAt(image, scaledBy(image.size(), factor));
}

void LicencePhotoUpload::Openimagepicker() {
    // The sheet's button indices depend on camera availability, so the flag is captured with the
    // callback to read the index the same way the sheet was built.
    const bool camera = ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera);
    const QStringList buttons = camera ? QStringList{QStringLiteral("照相机"), QStringLiteral("相册")}
                                       : QStringList{QStringLiteral("相册")};
    auto *sheet =
        new ActionSheet(QStringLiteral("从以下方式选择图片"), QStringLiteral("取消"), QString(), buttons);
    sheet->setCallback([this, camera](ActionSheet *, int index) { onSheetAnswer(index, camera); }, this);
    sheet->show();
}

// With a camera, index 0 is the camera and 1 is the library. Without one, index 0 is the
// saved-photos album. Any other index does nothing.
void LicencePhotoUpload::onSheetAnswer(int buttonIndex, bool cameraAvailable) {
    using Source = ImagePicker::SourceType;
    if (cameraAvailable && buttonIndex == 0) {
        if (ImagePicker::cameraAuthorizationStatus() != ImagePicker::CameraAuthorization::Authorized)
            Utils::showAlertView(
                QStringLiteral("请在iPhone的“设置-隐私-相机”选项中，允许积点通访问您的相机"));
        presentPicker(Source::Camera);
    } else if (cameraAvailable && buttonIndex == 1) {
        presentPicker(Source::PhotoLibrary);
    } else if (!cameraAvailable && buttonIndex == 0) {
        presentPicker(Source::SavedPhotosAlbum);
    }
}

void LicencePhotoUpload::presentPicker(ImagePicker::SourceType type) {
    // Any earlier picker is deleted before a new one is made, so each instance keeps at most one
    // picker and one set of its connections.
    delete m_picker;
    m_picker = new ImagePicker(this);
    m_picker->setSourceType(type);
    m_picker->setAllowsEditing(true);
    connect(m_picker, &ImagePicker::didFinishPicking, this, &LicencePhotoUpload::onPicked);
    connect(m_picker, &ImagePicker::didCancel, this, &LicencePhotoUpload::onPickerCancelled);
    m_picker->present(m_host);
}

void LicencePhotoUpload::onPicked(const PickedMedia &media) {
    // Non-image media, or an image with neither a file path nor decoded pixels, closes the picker
    // without storing anything.
    if (media.mediaType() != ImageType || (media.filePath().isEmpty() && media.image().isNull())) {
        m_picker->dismiss();
        return;
    }
    // The HUD blocks touches until the photo is stored; the watcher goes with this flow (and its screen).
    ProgressHUD::show(QStringLiteral("正在处理..."));
    const QString path = licenceFilePath();
    auto *watcher = new QFutureWatcher<bool>(this);
    // m_processing marks a store in progress for the destructor. It is cleared before onStored
    // runs, so the flag never outlives the result.
    m_processing = watcher;
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        m_processing = nullptr;
        onStored(path, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(processingQueue(), storePhoto, media, path));
}

void LicencePhotoUpload::onStored(const QString &path, bool written) {
    ProgressHUD::dismiss();
    m_filePath = path;
    // The progress panel is built on the first store and reused afterwards; each store resets it
    // to 0%.
    if (!m_progressbgview)
        InitProgressView();
    m_progressView->setValue(0);
    m_progressLabel->setText(QStringLiteral("上传中... 0%"));
    if (m_picker)
        m_picker->dismiss();
    if (!written) {
        ProgressHUD::showError(QStringLiteral("上传失败!"), 2.0);
        emit photoStored(false);
        return;
    }
    // The panel shows once the HUD has gone (its operations run queued, in call order), never beside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            startUpload();
            emit photoStored(true);
        },
        Qt::QueuedConnection);
}

void LicencePhotoUpload::onPickerCancelled() {
    if (m_progressbgview)
        m_progressbgview->hide();
    if (m_picker)
        m_picker->dismiss();
}

void LicencePhotoUpload::InitProgressView() {
    // The panel is sized from the host when it is first built: 60 pixels in from each side and a
    // third of the way down. Later host resizes do not move it.
    const int width = m_host->width() - 120;
    m_progressbgview = new QWidget(m_host);
    m_progressbgview->setObjectName(QStringLiteral("progressbgview"));
    m_progressbgview->setAttribute(Qt::WA_StyledBackground);
    m_progressbgview->setStyleSheet(
        QStringLiteral("#progressbgview { background: rgba(0,0,0,204); border-radius: 8px; }"));
    m_progressbgview->setGeometry(60, m_host->height() / 3, width, 100);
    m_progressView = new QProgressBar(m_progressbgview);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    // The bar runs from 0 to 1000, giving a resolution of a tenth of a percent, while the label
    // shows whole percents.
    m_progressView->setRange(0, 1000);
    m_progressView->setTextVisible(false);
    m_progressView->setGeometry(20, m_barY, width - 40, 40);
    m_progressLabel = new QLabel(QStringLiteral("上传中... 0%"), m_progressbgview);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    m_progressLabel->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    m_progressLabel->setGeometry(0, m_textY, width, 30);
    m_progressbgview->raise();
    m_progressbgview->hide();
}

void LicencePhotoUpload::startUpload() {
    m_progressbgview->show();
    m_progressbgview->raise();
    if (m_scrollView)
        m_scrollView->setEnabled(false);
    BaseEngine *client = AppDelegate::sharedEngine();
    auto onError = [this](const NetworkError &) {
        ProgressHUD::showError(QStringLiteral("网络超时,请重试!"), 2.0);
        endUpload();
    };
    if (!client) {
        onError(NetworkError{});
        return;
    }
    const QString url = QStringLiteral("%1/mt/fileUpload").arg(AppState::instance().webBaseUrl);
    // The form sends an empty fileName field along with the stored file under licenceFileName.
    m_uploadOperation = client->postFile1To(
        url, {{QStringLiteral("fileName"), QString()}}, m_filePath, QStringLiteral("licenceFileName"), this,
        [this](const QJsonValue &reply) { onUploadReply(reply); }, onError);
    if (m_uploadOperation) {
        m_uploadOperation->setUploadProgressBlock([this](qint64 sent, qint64 total) {
            setProgress(total > 0 ? double(sent) / double(total) : 0.0);
        });
    }
}

void LicencePhotoUpload::setProgress(double fraction) {
    // Clamped so that a sent count above the total cannot go past 100%. For example, 512 of 2048
    // bytes gives a bar value of 250 and a label of 25%.
    fraction = qBound(0.0, fraction, 1.0);
    m_progressView->setValue(int(fraction * 1000));
    m_progressLabel->setText(QStringLiteral("上传中... %1%").arg(int(fraction * 100)));
}

void LicencePhotoUpload::endUpload() {
    m_progressbgview->hide();
    m_progressView->setValue(0);
    if (m_scrollView)
        m_scrollView->setEnabled(true);
}

void LicencePhotoUpload::onUploadReply(const QJsonValue &value) {
    endUpload();
    emit uploadReplied(value);
    const QJsonObject reply = value.toObject();
    const QJsonValue path = reply.value(QStringLiteral("msg"));
    // A "success" that names no stored path has stored nothing usable.
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success") || !path.isString() ||
        path.toString().isEmpty()) {
        ProgressHUD::showError(QStringLiteral("上传失败!"), 2.0);
        return;
    }
    ProgressHUD::showSuccess(QStringLiteral("上传成功!"), 2.0);
    if (m_imageInfo) {
        m_imageInfo->setText(QStringLiteral("营业执照已上传"));
        m_imageInfo->setCursorPosition(0);
    }
    m_serviceImagePath = path.toString();
    emit uploadSucceeded(m_serviceImagePath);
}

void LicencePhotoUpload::PreviewimageAction() {
    if (m_serviceImagePath.isEmpty()) {
        Utils::showAlertView(QStringLiteral("请先上传照片!"));
        return;
    }
    m_imagePreview->BtnTouch(m_serviceImagePath, m_filePath);
    m_imagePreview->raise();
}
