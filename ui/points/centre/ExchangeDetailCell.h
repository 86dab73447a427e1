#pragma once

#include "platform/screens/TableViewCell.h"

#include <QJsonObject>

class QLabel;
class QPushButton;
class TwoToneLabel;

// One exchange of points for money. A shop assistant's row (80 points high) shows the exchange, its figures
// and its review state, with a button for the order action the state allows (cancel while under review,
// confirm receipt once approved); a terminal's row shows the exchange's three parts.
class ExchangeDetailCell : public TableViewCell {
    Q_OBJECT
public:
    static const QString Identifier; // "cell1"

    explicit ExchangeDetailCell(bool person, QWidget *parent = nullptr);
    // A cell showing one record at the width, as high as the record's row.
    ExchangeDetailCell(const QJsonObject &record, bool person, int row, int width, QWidget *parent = nullptr);

    // Shows the record of the row; the action button carries the row as its tag.
    void setRecord(const QJsonObject &record, int row, int width);
    // The row's height for the record at the width: 80 for a shop assistant, the wrapped third part's
    // height and two lines for a terminal.
    static int rowHeight(const QJsonObject &record, bool person, int width);

    // The record's review state, "state" read as every number of a reply is ("1.0" is 1).
    static int reviewState(const QJsonObject &record);
    // "核审进行中" ... "交易已完成" for the states 0 to 4, empty for any other.
    static QString stateText(const QJsonValue &state);
    // The person row's figures line; empty when "logContent" has fewer than three parts.
    static QString figuresLine(const QJsonObject &record);

    QStringList lineTexts() const;     // the texts of the row's lines, top to bottom
    QPushButton *actionButton() const; // null when the state offers none

signals:
    void stateAction(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showPerson(const QJsonObject &record, int row, int width);
    void showTerminal(const QJsonObject &record, int width);
    QLabel *addLabel(int pixelSize);

    bool m_person;
    TwoToneLabel *m_first;
    QList<QLabel *> m_lines; // the lines after the first
    QPushButton *m_action = nullptr;
};
