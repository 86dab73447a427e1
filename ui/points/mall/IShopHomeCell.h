#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;

// One gift product of the mall's list, 130 pt high: picture, name, the points it costs and its kind
// (single-product gifts carry a mark). A tap or click that is not a drag reports the row.
class IShopHomeCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 130;

    IShopHomeCell(const QJsonObject &record, int width, QWidget *parent = nullptr);

    static bool isSingleProduct(const QJsonObject &record);

    QLabel *proImageView() const { return m_proImageView; }
    QLabel *proNameLabel() const { return m_proNameLabel; }
    QLabel *integralLabel() const { return m_integralLabel; }
    QLabel *proSignLable() const { return m_proSignLable; }
    QLabel *proSignImage() const { return m_proSignImage; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_proImageView;
    QLabel *m_proNameLabel;
    QLabel *m_integralLabel;
    QLabel *m_proSignLable;
    QLabel *m_proSignImage;
    bool m_pressed = false;
};
