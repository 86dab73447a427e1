#pragma once

class DemoData;
class FakeBackend;

// The store position ("/mt/getLonAndLan", "/mt/updateLongitudeLatitude") and a reverse geocoder ("/reverse")
// that knows the demo positions.
void installLocationEndpoints(FakeBackend &backend, DemoData &data);
