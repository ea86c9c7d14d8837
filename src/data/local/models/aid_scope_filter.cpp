/*
 * Turns an AidScopeFilter into the SQL condition on the ad alias and into its display text.
 */
#include "src/data/local/models/aid_scope_filter.h"

QString aidScopeFilterCondition(AidScopeFilter filter) {
    switch (filter) {
        case AidScopeFilter::all:
            break;
        case AidScopeFilter::received:
            // COALESCE reads a NULL mark as 0, so a row without the mark counts as not received or
            // unpaid rather than being dropped by the comparison.
            return QStringLiteral("COALESCE(ad.received, 0) = 1");
        case AidScopeFilter::notReceived:
            return QStringLiteral("COALESCE(ad.received, 0) = 0");
        case AidScopeFilter::paid:
            return QStringLiteral("COALESCE(ad.paid_fee, 0) = 1");
        case AidScopeFilter::unpaid:
            return QStringLiteral("COALESCE(ad.paid_fee, 0) = 0");
    }
    // all yields 1=1, which keeps every row.
    return QStringLiteral("1=1");
}

QString toString(AidScopeFilter filter) {
    switch (filter) {
        case AidScopeFilter::all:
            return QStringLiteral("AidScopeFilter.all");
        case AidScopeFilter::received:
            return QStringLiteral("AidScopeFilter.received");
        case AidScopeFilter::notReceived:
            return QStringLiteral("AidScopeFilter.notReceived");
        case AidScopeFilter::paid:
            return QStringLiteral("AidScopeFilter.paid");
        case AidScopeFilter::unpaid:
            return QStringLiteral("AidScopeFilter.unpaid");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("AidScopeFilter.all");
}
