#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;

// The uploaded licence photo over the host screen: a dimmed backdrop and a zoomable photo loaded from the
// back end, with the local file as placeholder. Each BtnTouch toggles it; a tap on the photo hides it, and
// so does Esc (it takes the keyboard while it shows and gives it back as it hides). The content views are
// built on the first showing and reused. A photo is decoded and reduced to what the largest zoom shows off
// the UI thread, once per picture: showing, hiding and zooming only fit that reduced copy.
class UploadImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit UploadImagePreview(const QRect &frame, QWidget *parent = nullptr);

    qint64 isShow() const { return m_isShow; }
    QString webImagePath() const { return m_webImagePath; }
    QString locationImagePath() const { return m_locationImagePath; }

    void BtnTouch(const QString &webImagePath, const QString &placeholderImagePath);
    void hideExtendedChooseView();

    QWidget *bgView() const { return m_bgView; }
    QScrollArea *mainView() const { return m_mainView; }
    QLabel *imageview() const { return m_imageview; }
    QLabel *loadingLabel() const { return m_loadingLabel; }
    double zoomScale() const { return m_zoom; }

    // The image base URL joined with a back-end path (ImageAddress::onImageHost).
    static QUrl imageUrl(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showAlertView();
    void imageTappedAction();
    void loadImage();
    // Hands image, reduced off the UI thread, to the view unless another picture was asked for since.
    void showReduced(const QImage &image, int generation, bool fromBackEnd);
    void setPhoto(const QImage &image);
    QSize largestShown() const;
    void applyZoom(double zoom);
    void fade(qreal from, qreal to, int durationMs, bool removeAfter);

    qint64 m_isShow = -1;
    QString m_webImagePath;
    QString m_locationImagePath;
    QWidget *m_bgView = nullptr;
    QScrollArea *m_mainView = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QLabel *m_imageview = nullptr;
    QImage m_photo;          // at most largestShown()
    QString m_loadedPicture; // what m_photo is (or is about to be) a picture of
    int m_generation = 0;    // counts the pictures asked for
    bool m_fromBackEnd = false;
    double m_zoom = 1.0;
    QPoint m_pressPosition;
    QPoint m_dragPosition;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QPointer<QWidget> m_focusBefore;
};
