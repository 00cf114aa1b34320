#pragma once
// The sample contact file offered to people trying an import (assets/samples/contacts-sample.csv,
// built into the service).
#include <string_view>

namespace tsr::imports {
std::string_view sampleCsv();
}
