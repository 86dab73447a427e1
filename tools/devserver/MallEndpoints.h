#pragma once

#include "tests/support/backend/FakeBackend.h"

#include <QMap>
#include <QString>

class DemoData;

// The points mall: the gift list "/mt/api/getNew10Productmb/", the product pictures, and simple but working
// mall pages: product (usermanage2.jsp), cart and orders (usermanage.jsp), the address page of "/mt/pageView".
// The cart lives with the browser's session cookie; an order spends the account's available points (the
// balances themselves are served with the points centre's endpoints).
void installMallEndpoints(FakeBackend &backend, DemoData &data);

// The "/mt/pageView" page "queryAddressAllMobileFirst", from the decrypted page fields.
BackendReply mallAddressPage(const QMap<QString, QString> &fields, DemoData &data,
                             const RecordedRequest &request);
