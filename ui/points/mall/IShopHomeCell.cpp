#include "IShopHomeCell.h"

#include "MallArtwork.h"

#include "core/LegacyNumber.h"
#include "platform/media/ImageAddress.h"
#include "platform/media/ImageLoader.h"
#include "ui/shell/common/JsonText.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

QLabel *plainLabel(QWidget *parent, const QString &style) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

bool IShopHomeCell::isSingleProduct(const QJsonObject &record) {
    const QJsonValue value =
        record.value(QStringLiteral("product")).toObject().value(QStringLiteral("integralSwitch"));
    return LegacyNumber::intValue(value.toVariant()) == 1;
}

IShopHomeCell::IShopHomeCell(const QJsonObject &record, int width, QWidget *parent)
    : QWidget(parent) {
    setFixedHeight(RowHeight);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("ishopcell"));
    setStyleSheet(
        QStringLiteral("#ishopcell { background: transparent; border-bottom: 1px solid #e5e5e5; }"));
    const QJsonObject product = record.value(QStringLiteral("product")).toObject();
    const QString points = JsonText::text(record.value(QStringLiteral("exchangePoint")));

    m_proImageView = new QLabel(this);
    m_proImageView->setGeometry(12, 12, 106, 106);
    m_proImageView->setScaledContents(true);
    m_proImageView->setPixmap(MallArtwork::placeholder(QSize(106, 106)));
    const QUrl imageUrl =
        ImageAddress::onImageHost(JsonText::text(product.value(QStringLiteral("mobileListImg"))));
    if (imageUrl.isValid()) {
        QPointer<QLabel> view = m_proImageView;
        ImageLoader::shared().load(imageUrl, m_proImageView, [view](const QImage &image) {
            if (view && !image.isNull())
                view->setPixmap(QPixmap::fromImage(image));
        });
    }

    const int textX = 130;
    const int textWidth = qMax(60, width - textX - 12);
    m_proNameLabel = plainLabel(this, QStringLiteral("font-size: 16px; color: #333333;"));
    m_proNameLabel->setGeometry(textX, 14, textWidth, 44);
    m_proNameLabel->setWordWrap(true);
    m_proNameLabel->setText(JsonText::text(product.value(QStringLiteral("productName"))));

    m_integralLabel = plainLabel(this, QStringLiteral("font-size: 15px; color: rgb(255, 64, 64);"));
    m_integralLabel->setGeometry(textX, 62, textWidth, 22);
    m_proSignLable = plainLabel(this, QStringLiteral("font-size: 13px; color: #888888;"));
    m_proSignLable->setGeometry(textX, 90, textWidth - 40, 22);
    m_proSignImage = new QLabel(this);
    m_proSignImage->setGeometry(width - 48, 86, 36, 30);
    m_proSignImage->setPixmap(MallArtwork::singleMark(QSize(36, 30)));

    if (isSingleProduct(record)) {
        m_integralLabel->setText(QStringLiteral("单品积分：%1").arg(points));
        m_proSignLable->setText(QStringLiteral("赠品类型：单品"));
    } else {
        m_integralLabel->setText(QStringLiteral("积分：%1").arg(points));
        m_proSignLable->setText(QStringLiteral("赠品类型：非单品"));
        m_proSignImage->hide();
    }
}

void IShopHomeCell::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void IShopHomeCell::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        emit tapped();
}
