#pragma once

class DemoData;
class FakeBackend;

// The home page's checks: the shop assistant's distributor "/mt/api/franchisees", the terminal's licence
// photo "/mt/getShopInfo", and the franchisee choice "/mt/existShopFranchisees", "/mt/changeFranchisees".
// A franchisee change holds for the rest of the run.
void installHomeEndpoints(FakeBackend &backend, DemoData &data);
