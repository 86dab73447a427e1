#pragma once

#include "platform/screens/ViewController.h"

// The exchange notice: the exchange rate and the limits of an exchange, as the points record gave them
// when the notice was opened.
class ConvertNoticeViewController : public ViewController {
    Q_OBJECT
public:
    explicit ConvertNoticeViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;

    QString convertRate;
    QString minOfConvert;
    QString dayOfMinConvert;
    QString dayOfMaxConvert;
    QString monthMaxMoney;

    QWidget *convertTableView() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTable();

    QWidget *m_table = nullptr;
};
