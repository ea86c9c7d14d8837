#pragma once

#include <QString>
#include <optional>

#include "src/data/local/db/records.h"

// The line of the fees paid in a distribution: the paid count times the type's fee, in whole
// agorot as the shortest decimal that reads back to it and always with a fractional part; a
// dash for a type without a fee or none chosen.
QString paidFeesLine(const std::optional<AidType>& aidType, qint64 paidCount);

// The fee as typed: none when it is not a finite number of at least 0.
std::optional<double> parseFee(const QString& text);
