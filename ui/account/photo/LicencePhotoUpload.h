#pragma once

#include "platform/media/ImagePicker.h"

#include <QFutureWatcher>
#include <QImage>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QThreadPool;
class QWidget;
class UploadImagePreview;
class UploadOperation;

// The licence photo flow of a terminal screen: the source sheet, the picker, decoding, scaling, encoding and
// writing the file "yyzz.png" in the Documents folder off the UI thread, the upload of that file with its
// progress panel, and the preview. The host screen owns it and gives it the form to lock while an upload
// runs and the field that reports an upload.
class LicencePhotoUpload : public QObject {
    Q_OBJECT
public:
    LicencePhotoUpload(QWidget *host, QWidget *scrollView, QLineEdit *imageInfo);
    ~LicencePhotoUpload() override;

    // Where the bar and its text sit in the progress panel (15 and 40 unless set).
    void setProgressOffsets(int barY, int textY);

    // The source sheet ("照相机" only where a camera exists).
    void Openimagepicker();
    // Shows or hides the uploaded photo; "请先上传照片!" without one.
    void PreviewimageAction();

    QString serviceImagePath() const { return m_serviceImagePath; }
    void setServiceImagePath(const QString &path) { m_serviceImagePath = path; }
    QString filePath() const { return m_filePath; }
    UploadImagePreview *imagePreview() const { return m_imagePreview; }
    ImagePicker *picker() const { return m_picker; }
    QWidget *progressbgview() const { return m_progressbgview; }
    QProgressBar *progressView() const { return m_progressView; }
    QLabel *progressLabel() const { return m_progressLabel; }

    // The image drawn at factor times its size (context scale 1).
    static QImage scaleImage(const QImage &image, double factor);
    static QString licenceFilePath();
    // The serial queue that processes picked photos, one at a time.
    static QThreadPool *processingQueue();

signals:
    // Every upload reply, before it is judged (hosts that log it).
    void uploadReplied(const QJsonValue &reply);
    void uploadSucceeded(const QString &path);
    // The picked photo is stored, and its upload started when it was (tests and benchmarks wait for it).
    void photoStored(bool written);

private:
    void onSheetAnswer(int buttonIndex, bool cameraAvailable);
    void presentPicker(ImagePicker::SourceType type);
    void onPicked(const PickedMedia &media);
    void onStored(const QString &path, bool written);
    void onPickerCancelled();
    void InitProgressView();
    void startUpload();
    void setProgress(double fraction);
    void endUpload();
    void onUploadReply(const QJsonValue &reply);

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_scrollView;
    QPointer<QLineEdit> m_imageInfo;
    QString m_serviceImagePath;
    QString m_filePath;
    UploadImagePreview *m_imagePreview = nullptr;
    ImagePicker *m_picker = nullptr;
    QPointer<UploadOperation> m_uploadOperation;
    QPointer<QFutureWatcher<bool>> m_processing;
    QWidget *m_progressbgview = nullptr;
    QProgressBar *m_progressView = nullptr;
    QLabel *m_progressLabel = nullptr;
    int m_barY = 15;
    int m_textY = 40;
};
