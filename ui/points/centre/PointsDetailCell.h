#pragma once

#include <QWidget>

// One points movement: the record's comma-separated parts, one per line (at most nine). The first line
// shows its figure in red, the second wraps to its text's height, the others are 20 points high.
class PointsDetailCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLines = 9;

    PointsDetailCell(const QString &record, int width, QWidget *parent = nullptr);

    QStringList lineTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
};
