#pragma once

#include "platform/screens/TableViewCell.h"

#include <QPointer>

// A row made whole by a factory for the record it shows: the cell holds that widget over its whole area and
// drops it when it shows another row.
class FactoryRowCell : public TableViewCell {
    Q_OBJECT
public:
    static const QString Identifier;

    explicit FactoryRowCell(QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_content;
};
