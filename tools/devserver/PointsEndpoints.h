#pragma once

class DemoData;
class FakeBackend;

// The points screens: the rules catalogue "/mt/getMSCPLP" with its search by one product field; the points
// centre's balances, exchange (with an SMS code the server prints), exchange and points details and the
// order actions; and the chain screens (ChainEndpoints.h), which share these balances.
void installPointsEndpoints(FakeBackend &backend, DemoData &data);
