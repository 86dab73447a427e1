#pragma once

#include "platform/screens/TableViewCell.h"

class QLabel;
class TwoToneLabel;

// One points movement: the record's comma-separated parts, one per line (at most nine). The first line
// shows its figure in red, the second wraps to its text's height, the others are 20 points high.
class PointsDetailCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr int MaxLines = 9;
    static const QString Identifier; // "cell2"

    explicit PointsDetailCell(QWidget *parent = nullptr);
    // A cell showing one record at the width, as high as the record's row.
    PointsDetailCell(const QString &record, int width, QWidget *parent = nullptr);

    void setRecord(const QString &record, int width);
    // The row's height for the record at the width (its lines and the separator).
    static int rowHeight(const QString &record, int width);

    QStringList lineTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TwoToneLabel *m_first;
    QList<QLabel *> m_lines; // lines 2 to 9
    QStringList m_texts;
};
