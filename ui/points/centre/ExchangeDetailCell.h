#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QPushButton;

// One exchange of points for money. A shop assistant's row (80 points high) shows the exchange, its figures
// and its review state, with a button for the order action the state allows (cancel while under review,
// confirm receipt once approved); a terminal's row shows the exchange's three parts.
class ExchangeDetailCell : public QWidget {
    Q_OBJECT
public:
    ExchangeDetailCell(const QJsonObject &record, bool person, int row, int width, QWidget *parent = nullptr);

    // The record's review state, "state" read as every number of a reply is ("1.0" is 1).
    static int reviewState(const QJsonObject &record);
    // "核审进行中" ... "交易已完成" for the states 0 to 4, empty for any other.
    static QString stateText(const QJsonValue &state);
    // The person row's figures line; empty when "logContent" has fewer than three parts.
    static QString figuresLine(const QJsonObject &record);

    QStringList lineTexts() const;                         // the texts of the row's lines, top to bottom
    QPushButton *actionButton() const { return m_action; } // null when the state offers none

signals:
    void stateAction(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPerson(const QJsonObject &record, int row, int width);
    void buildTerminal(const QJsonObject &record, int width);
    QLabel *addLabel(const QString &text, const QRect &frame, int pixelSize);

    QList<QWidget *> m_lines;
    QPushButton *m_action = nullptr;
};
