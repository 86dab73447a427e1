#pragma once

#include "ui/shell/common/BadgeLabel.h"
#include "ui/shell/common/BoutiqueView.h"

#include "platform/screens/ViewController.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QVariant>

class QPushButton;
class XmppStream;

// The main menu after login: six tiles lead to the learning field, the personal centre of the account's
// kind, the points centre, the message centre, the settings and either the scan screen (shop assistants,
// after their distributor is verified) or the points mall (terminal accounts, after their licence photo is).
// A terminal account without a franchisee is made to choose one. The message tile carries the unread badge;
// a "conflict" error of the push stream (the same phone signed in elsewhere) sends the user back to login.
class HomePageViewController : public ViewController, public BoutiqueDelegate {
    Q_OBJECT
    // Set by whoever opens the page: "0" opens the scan screen over it at once, "1" does not.
    Q_PROPERTY(QString isQuick READ isQuick WRITE setIsQuick)
public:
    explicit HomePageViewController(QWidget *parent = nullptr);
    ~HomePageViewController() override;

    QString isQuick() const { return m_isQuick; }
    void setIsQuick(const QString &isQuick) { m_isQuick = isQuick; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;

    // Tile actions.
    void LearnFieldAction();
    void PerCentreAction();
    void PushIntegralAction();
    void PushInformationAction();
    void SettingAction();
    void ScanCodeAction();

    // The personal centre's segue for an account: "userType" 1 is a shop assistant, otherwise the terminal
    // kind "type" decides; empty where no centre exists.
    static QString personalCentreSegue(int userType, int type);

    // "ReceiveMsg": a push changed the unread count (its text is the object).
    void ReceiveMsg(const QVariant &object);
    // Asks the back end whether the terminal still has to choose a franchisee.
    void GetMexistShopFranchisees();
    // A condition of an error the push stream received.
    void didReceiveStreamError(const QString &condition);

    // BoutiqueDelegate
    void ClickButton() override;
    void BoutiqueReload() override;

    // The franchisees of a "/mt/existShopFranchisees" "msg": JSON text of a list of objects. Anything else
    // counts as no franchisees.
    static QJsonArray franchiseeList(const QJsonValue &msg);
    // Whether a "/mt/getShopInfo" reply's "result" names a licence photo.
    static bool hasLicenceImage(const QJsonValue &result);

    int isPer() const { return m_isPer; }
    BoutiqueView *boutiqueView() const { return m_boutiqueView; }
    BadgeLabel *unreadlabel() const { return m_unreadlabel; }
    QPushButton *learnBtn() const { return m_learnBtn; }
    QPushButton *percentreBtn() const { return m_percentreBtn; }
    QPushButton *integralBtn() const { return m_integralBtn; }
    QPushButton *informationBtn() const { return m_informationBtn; }
    QPushButton *settingBtn() const { return m_settingBtn; }
    QPushButton *scancodeBtn() const { return m_scancodeBtn; }

signals:
    // The badge shows the process's unread count again (tests wait for it).
    void badgeUpdated();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initdata();
    void initview();
    void layoutTiles();
    void applyTileImages();
    void observeStream();
    void refreshUnreadCount();
    void showUnreadCount(int count);
    void checkDistributor();
    void checkLicence();
    void onDistributorReply(const QJsonValue &reply);
    void onLicenceReply(const QJsonValue &reply);
    void onFranchiseesReply(const QJsonValue &reply);
    void offerFranchisees(const QJsonArray &franchisees);
    void onAlertAnswer(int tag, int buttonIndex);
    QPushButton *makeTile(QWidget *container, const QString &objectName, const QString &colour);

    QString m_isQuick;
    int m_isPer = 0;
    QPointer<BoutiqueView> m_boutiqueView;

    QWidget *m_learnPerView = nullptr;
    QWidget *m_integralView = nullptr;
    QWidget *m_setMsgView = nullptr;
    QWidget *m_scancodeView = nullptr;
    QPushButton *m_learnBtn = nullptr;
    QPushButton *m_percentreBtn = nullptr;
    QPushButton *m_integralBtn = nullptr;
    QPushButton *m_informationBtn = nullptr;
    QPushButton *m_settingBtn = nullptr;
    QPushButton *m_scancodeBtn = nullptr;
    BadgeLabel *m_unreadlabel = nullptr;
    bool m_largeImages = false;
    bool m_imagesApplied = false;
};
