#pragma once

#include "platform/screens/TableViewCell.h"

#include <QJsonObject>
#include <QUrl>

class QLabel;

// One gift product of the mall's list, 130 pt high: picture, name, the points it costs and its kind
// (single-product gifts carry a mark). A tap or click that is not a drag reports the row.
class IShopHomeCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int RowHeight = 130;
    static const QString Identifier; // "ishopcell"

    explicit IShopHomeCell(QWidget *parent = nullptr);

    // Shows the product at the row width; its picture loads through the image loader.
    void setRecord(const QJsonObject &record, int width);

    static bool isSingleProduct(const QJsonObject &record);

    QLabel *proImageView() const { return m_proImageView; }
    QLabel *proNameLabel() const { return m_proNameLabel; }
    QLabel *integralLabel() const { return m_integralLabel; }
    QLabel *proSignLable() const { return m_proSignLable; }
    QLabel *proSignImage() const { return m_proSignImage; }

signals:
    void tapped();

protected:
    void prepareForReuse() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void loadImage(const QString &path);

    QLabel *m_proImageView;
    QLabel *m_proNameLabel;
    QLabel *m_integralLabel;
    QLabel *m_proSignLable;
    QLabel *m_proSignImage;
    QUrl m_imageUrl; // the picture this row waits for
    bool m_pressed = false;
};
