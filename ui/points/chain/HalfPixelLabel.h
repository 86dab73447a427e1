#pragma once

#include <QLabel>

// A plain-text label at a size that lies between two whole pixels (14.5). QFont rounds a size to whole
// pixels, so the text is laid out at twice the size and drawn at half the scale.
class HalfPixelLabel : public QLabel {
    Q_OBJECT
public:
    HalfPixelLabel(const QString &text, qreal pixelSize, bool bold, QWidget *parent = nullptr);

    qreal pixelSize() const { return m_pixelSize; }

    // The height the text takes wrapped at the width.
    static int fittedHeight(const QString &text, int width, qreal pixelSize, bool bold);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont doubledFont(qreal pixelSize, bool bold);

    qreal m_pixelSize;
};
