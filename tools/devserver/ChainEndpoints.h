#pragma once

#include <memory>

class DemoData;
class FakeBackend;
class PointsDemoData;

// The chain screens: a chain store's balances "/mt/api/getShopIntegral" and its collection to the
// headquarters "/mt/api/insert"; the headquarters' stores "/mt/api/getShopListPage"; the collection records
// of both "/mt/api/getListPage", by store name or date range. The balances are the points centre's own.
void installChainEndpoints(FakeBackend &backend, DemoData &data,
                           const std::shared_ptr<PointsDemoData> &points);
