#pragma once

#include <QString>

// Narrows the families of an aid scope by their marks. The order is the index the query tests.
enum class AidScopeFilter { all, received, notReceived, paid, unpaid };

// The SQL condition the scoped family list adds for the filter.
QString aidScopeFilterCondition(AidScopeFilter filter);

// "AidScopeFilter.notReceived".
QString toString(AidScopeFilter filter);
