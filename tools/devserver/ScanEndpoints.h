#pragma once

class DemoData;
class FakeBackend;

// The scan road: one scan "/mt/s", the upload of every unsent scan "/mt/s/" and the processed records
// "/mt/r". Accepted codes are remembered per user for the run and credited to the user's points.
void installScanEndpoints(FakeBackend &backend, DemoData &data);
