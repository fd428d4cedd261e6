#include "search/report.h"

namespace {
Reporter silent;
}  // namespace

Reporter* reporter = &silent;
