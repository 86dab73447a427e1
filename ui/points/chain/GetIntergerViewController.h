#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>

class FilteredLineEdit;
class QLabel;
class QPushButton;

// A chain store hands points over to its headquarters: its two available balances, an amount for either or
// both, or the whole of both. Whenever it disappears it tells the points centre to reload its balances.
class GetIntergerViewController : public ViewController {
    Q_OBJECT
public:
    enum ConfirmTag { SingleOnly = 1, NonSingleOnly = 2, Both = 3, All = 4 };

    explicit GetIntergerViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // Loads the balances; keepHud leaves a message that shows now on screen.
    void GetDoorIntegral(bool keepHud = false);
    void clickSureButton();
    void clickAllPostButton();
    // The answer to a confirmation (button 0 "确定", 1 "取消").
    void confirmationAnswered(int tag, int buttonIndex);
    bool LocationVerification();

    QJsonObject integralDic() const { return m_integralDic; }
    QLabel *useIntegerLable() const { return m_useIntegerLable; }
    QLabel *unUseIntegerLable() const { return m_unUseIntegerLable; }
    FilteredLineEdit *getUseIntegerText() const { return m_getUseIntegerText; }
    FilteredLineEdit *getUnUseIntegerText() const { return m_getUnUseIntegerText; }
    QPushButton *sureButton() const { return m_sureButton; }
    QPushButton *allPostButton() const { return m_allPostButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initview();
    void showBalances();
    void confirm(const QString &title, int tag);
    void postInteger(const QString &single, const QString &nonSingle);
    void setSubmitting(bool submitting);
    void postAllInteger();
    void endEditing();

    QJsonObject m_integralDic;
    bool m_balancesStale = true; // no balances reply since the last failure
    QLabel *m_useIntegerLable = nullptr;
    QLabel *m_unUseIntegerLable = nullptr;
    QList<QLabel *> m_captions;
    FilteredLineEdit *m_getUseIntegerText = nullptr;
    FilteredLineEdit *m_getUnUseIntegerText = nullptr;
    QPushButton *m_sureButton = nullptr;
    QPushButton *m_allPostButton = nullptr;
};
