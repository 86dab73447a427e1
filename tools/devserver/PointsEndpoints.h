#pragma once

#include <memory>

class DemoData;
class FakeBackend;
class PointsDemoData;

// The points screens: the rules catalogue "/mt/getMSCPLP" with its search by one product field; the points
// centre's balances, exchange (with an SMS code the server prints), exchange and points details and the
// order actions; and the chain screens (ChainEndpoints.h), which share these balances. Returns the ledgers
// those endpoints keep, for the mall's orders to spend.
std::shared_ptr<PointsDemoData> installPointsEndpoints(FakeBackend &backend, DemoData &data);
