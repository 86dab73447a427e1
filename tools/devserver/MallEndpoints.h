#pragma once

#include "tests/support/backend/FakeBackend.h"

#include <QMap>
#include <QString>

#include <memory>

class DemoData;
class PointsDemoData;

// The points mall: the gift list "/mt/api/getNew10Productmb/", the product pictures, and simple but working
// mall pages: product (usermanage2.jsp), cart and orders (usermanage.jsp), the address page of
// "/mt/pageView". The cart lives with the browser's session cookie; an order spends each gift's points from
// the balance the gift is marked with: a single-product gift from the single-product balance, any other from
// the non-single-product one (the balances themselves are served with the points centre's endpoints).
void installMallEndpoints(FakeBackend &backend, DemoData &data,
                          const std::shared_ptr<PointsDemoData> &points);

// The "/mt/pageView" page "queryAddressAllMobileFirst", from the decrypted page fields.
BackendReply mallAddressPage(const QMap<QString, QString> &fields, DemoData &data,
                             const RecordedRequest &request);
