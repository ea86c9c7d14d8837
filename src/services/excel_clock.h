#pragma once

#include <QDateTime>
#include <functional>

#include "platform/providers/providers.h"

// The clock behind the millisecond names of the files the workbook services suggest.
using ExcelClock = std::function<QDateTime()>;

inline const vprov::StateProvider<ExcelClock> excelClockProvider(
    "excelClockProvider",
    [](vprov::Ref&) { return ExcelClock([] { return QDateTime::currentDateTime(); }); });
