/*
 * Builds the tappable row that ends a paged list from a Style: the constructor applies its object
 * name, tag property, fixed height and a pointing cursor. The centred label is made lazily by
 * initself, which setDisplayText also calls first. Each resize re-centres the label, and a left
 * press followed by a release inside the row emits tapped.
 */
#include "LoadMoreCell.h"

#include <QLabel>
#include <QMouseEvent>

const QString LoadMoreCell::MoreText = QStringLiteral("点击加载更多...");
const QString LoadMoreCell::LoadingText = QStringLiteral("加载中...");

namespace {
constexpr int LabelWidth = 200;
constexpr int LabelHeight = 50;
} // namespace

LoadMoreCell::Style LoadMoreCell::conLoadMoreCell() {
    return {QStringLiteral("conloadmoreCell"), 1, 50, {}};
}

LoadMoreCell::Style LoadMoreCell::pIntegralDetailTableViewCell() {
    return {QStringLiteral("loadmorep"), 2, 50, {}};
}

LoadMoreCell::Style LoadMoreCell::ruleLoadMoreCell() {
    return {QStringLiteral("loadmore"), 3, 50, MoreText};
}

LoadMoreCell::Style LoadMoreCell::chainLoadMoreCell() {
    return {QStringLiteral("loadmore"), 1, 55, MoreText};
}

LoadMoreCell::Style LoadMoreCell::iShopLoadMore() {
    return {QStringLiteral("isloadmorecell"), 0, 50, {}};
}

LoadMoreCell::LoadMoreCell(const Style &style, QWidget *parent)
    : TableViewCell(QString(), parent)
    , m_style(style) {
    setObjectName(style.identifier);
    setProperty("tag", style.tag);
    setFixedHeight(style.height);
    setCursor(Qt::PointingHandCursor);
}

void LoadMoreCell::initself() {
    // Repeated calls return here, so the label and its initial text are set only once.
    if (m_label)
        return;
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("loadmoreLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(m_style.initialText);
    placeLabel();
    m_label->show();
}

void LoadMoreCell::setDisplayText(const QString &text) {
    initself();
    m_label->setText(text);
}

// Before initself runs there is no label, and the text reads as empty.
QString LoadMoreCell::displayText() const {
    return m_label ? m_label->text() : QString();
}

QSize LoadMoreCell::sizeHint() const {
    return QSize(375, m_style.height);
}

void LoadMoreCell::resizeEvent(QResizeEvent *event) {
    TableViewCell::resizeEvent(event);
    placeLabel();
}

void LoadMoreCell::placeLabel() {
    // Centres a 200-wide label horizontally: at a width of 375 its x is (375 - 200) / 2 = 87.
    if (m_label)
        m_label->setGeometry((width() - LabelWidth) / 2, 0, LabelWidth, LabelHeight);
}

void LoadMoreCell::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LoadMoreCell::mouseReleaseEvent(QMouseEvent *event) {
    // A tap needs both a left press on this row and a release inside its rect; moving out before
    // the release cancels it.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        emit tapped();
}
