#include "FactoryRowCell.h"

const QString FactoryRowCell::Identifier = QStringLiteral("factoryRow");

FactoryRowCell::FactoryRowCell(QWidget *parent)
    : TableViewCell(Identifier, parent) {}

void FactoryRowCell::setContent(QWidget *content) {
    // The old row may be in the middle of handling its own event.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void FactoryRowCell::resizeEvent(QResizeEvent *) {
    if (m_content)
        m_content->setGeometry(rect());
}
