/*
 * Shows one gift product row of the mall list and reports taps on it. setRecord lays the labels
 * out for the row width, chooses the single-product or general wording through isSingleProduct,
 * and starts the picture load. loadImage and prepareForReuse share m_imageUrl, so a picture only
 * lands in the row that still waits for it. The press and release handlers together decide what
 * counts as a tap.
 */
#include "IShopHomeCell.h"

#include "MallArtwork.h"

#include "core/LegacyNumber.h"
#include "platform/media/ImageAddress.h"
#include "platform/media/ImageLoader.h"
#include "ui/shell/common/JsonText.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

const QString IShopHomeCell::Identifier = QStringLiteral("ishopcell");

namespace {

constexpr int TextX = 130;

QLabel *plainLabel(QWidget *parent, const QString &style) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// A product counts as single when product.integralSwitch reads as 1 through LegacyNumber.
// setRecord and the mall screen both decide the wording and the balance to show from this.
bool IShopHomeCell::isSingleProduct(const QJsonObject &record) {
    const QJsonValue value =
        record.value(QStringLiteral("product")).toObject().value(QStringLiteral("integralSwitch"));
    return LegacyNumber::intValue(value.toVariant()) == 1;
}

IShopHomeCell::IShopHomeCell(QWidget *parent)
    : TableViewCell(Identifier, parent) {
    setFixedHeight(RowHeight);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(Identifier);
    setStyleSheet(
        QStringLiteral("#ishopcell { background: transparent; border-bottom: 1px solid #e5e5e5; }"));

    m_proImageView = new QLabel(this);
    m_proImageView->setGeometry(12, 12, 106, 106);
    m_proImageView->setScaledContents(true);
    m_proNameLabel = plainLabel(this, QStringLiteral("font-size: 16px; color: #333333;"));
    m_proNameLabel->setWordWrap(true);
    m_integralLabel = plainLabel(this, QStringLiteral("font-size: 15px; color: rgb(255, 64, 64);"));
    m_proSignLable = plainLabel(this, QStringLiteral("font-size: 13px; color: #888888;"));
    m_proSignImage = new QLabel(this);
    m_proSignImage->setPixmap(MallArtwork::singleMark(QSize(36, 30)));
}

void IShopHomeCell::setRecord(const QJsonObject &record, int width) {
    const QJsonObject product = record.value(QStringLiteral("product")).toObject();
    const QString points = JsonText::text(record.value(QStringLiteral("exchangePoint")));

    // Text starts at x 130 and keeps a 12-pixel right margin, but is never narrower than 60. At
    // width 375 it is 233. The kind label is 40 narrower, so at that width it ends at 323, before
    // the mark that starts 48 from the right edge at 327.
    const int textWidth = qMax(60, width - TextX - 12);
    m_proNameLabel->setGeometry(TextX, 14, textWidth, 44);
    m_proNameLabel->setText(JsonText::text(product.value(QStringLiteral("productName"))));
    m_integralLabel->setGeometry(TextX, 62, textWidth, 22);
    m_proSignLable->setGeometry(TextX, 90, textWidth - 40, 22);
    m_proSignImage->setGeometry(width - 48, 86, 36, 30);

    const bool single = isSingleProduct(record);
    // Single gifts label their price as single-product points and show the mark; the others use
    // the general points wording and hide it.
    m_integralLabel->setText(
        (single ? QStringLiteral("单品积分：%1") : QStringLiteral("积分：%1")).arg(points));
    m_proSignLable->setText(single ? QStringLiteral("赠品类型：单品") : QStringLiteral("赠品类型：非单品"));
    m_proSignImage->setVisible(single);

    loadImage(JsonText::text(product.value(QStringLiteral("mobileListImg"))));
}

void IShopHomeCell::loadImage(const QString &path) {
    // The placeholder goes in first, so a reused cell never keeps the previous row's picture. An
    // address that is not valid leaves the placeholder in place.
    m_proImageView->setPixmap(MallArtwork::placeholder(QSize(106, 106)));
    m_imageUrl = ImageAddress::onImageHost(path);
    if (!m_imageUrl.isValid())
        return;
    // A picture that arrives after the cell went on to another row is not this row's.
    const QUrl url = m_imageUrl;
    QPointer<IShopHomeCell> cell = this;
    // The guard pointer drops the result if the cell was destroyed. The address check drops it if
    // the cell now waits for another picture. A null image keeps the placeholder.
    ImageLoader::shared().load(url, this, [cell, url](const QImage &image) {
        if (cell && cell->m_imageUrl == url && !image.isNull())
            cell->m_proImageView->setPixmap(QPixmap::fromImage(image));
    });
}

// Clearing the awaited address makes any load still running for the previous row fail the check in
// loadImage's callback.
void IShopHomeCell::prepareForReuse() {
    m_pressed = false;
    m_imageUrl.clear();
}

// Only a left-button press arms a tap. The release counts it only inside the cell, so dragging out
// before letting go cancels it.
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
