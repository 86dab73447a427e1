#pragma once

#include "platform/media/ReverseGeocoder.h"
#include "platform/screens/ViewController.h"

#include <QJsonValue>

class QLabel;
class QPushButton;

// "重新定位": a terminal sees the store position the back end keeps, with its street address, and replaces
// it with where the phone is now. The device position is the process-wide current location, which the
// login screen tracks; "getlocation" asks it to re-arm tracking.
class NewLoactionViewController : public ViewController {
    Q_OBJECT
public:
    explicit NewLoactionViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void GetNewLoactionAction();  // re-locate
    void PostNewLocationAction(); // submit

    void onReGeocodeSearchDone(const ReverseGeocodeResult &result);

    double cLongi() const { return m_cLongi; }
    double cLati() const { return m_cLati; }
    ReverseGeocoder *search() const { return m_search; }
    QLabel *longiLabel() const { return m_longiLabel; }
    QLabel *latiLabel() const { return m_latiLabel; }
    QLabel *addressLabel() const { return m_addressLabel; }
    QPushButton *getLocationBtn() const { return m_getLocationBtn; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QPushButton *postLocationBtn() const { return m_postLocationBtn; }

private:
    void initdata();
    void initview();
    void initSearch();
    void GetNewLocationAction(); // loads the stored position
    void CheckLocation();
    void AddressReGeocodeSearch();
    void searchAddress(double latitude, double longitude);
    void onStoredPosition(const QJsonValue &reply);
    void onSubmitReply(const QJsonValue &reply);

    double m_cLongi = 0;
    double m_cLati = 0;
    int m_timeout = 10;
    ReverseGeocoder *m_search = nullptr;
    QMetaObject::Connection m_searchConnection;

    QLabel *m_longiLabel = nullptr;
    QLabel *m_latiLabel = nullptr;
    QLabel *m_addressLabel = nullptr;
    QPushButton *m_getLocationBtn = nullptr;
    QLabel *m_timeLabel = nullptr;
    QPushButton *m_postLocationBtn = nullptr;
};
