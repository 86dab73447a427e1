#pragma once

class DemoData;
class FakeBackend;

// The points screens: the rules catalogue "/mt/getMSCPLP" with its search by one product field.
void installPointsEndpoints(FakeBackend &backend, DemoData &data);
