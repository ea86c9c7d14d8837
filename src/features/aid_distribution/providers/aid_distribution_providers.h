#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

#include "platform/providers/providers.h"
#include "src/data/local/db/dao/aid_dao_providers.h"
#include "src/data/local/db/database_providers.h"
#include "src/data/local/models/aid_scope_filter.h"
#include "src/data/local/models/scoped_family_aid_status.h"
#include "src/features/aid_distribution/application/pending_aid_scope_claim.h"

// The aid screen's clock: a new aid type is dated today.
using AidClock = std::function<QDateTime()>;

inline const vprov::StateProvider<AidClock> aidClockProvider(
    "aidClockProvider",
    [](vprov::Ref&) { return AidClock([] { return QDateTime::currentDateTime(); }); });

inline const vprov::StreamProvider<QVector<AidType>> aidTypesStreamProvider(
    "aidTypesStreamProvider",
    [](vprov::Ref& ref) { return ref.watch(aidDaoProvider)->watchAllAidTypes(); });

inline const vprov::StateProvider<std::optional<qint64>> selectedAidTypeIdProvider(
    "selectedAidTypeIdProvider", [](vprov::Ref&) { return std::optional<qint64>(); });

inline const vprov::StateProvider<std::optional<QString>> selectedAidDateProvider(
    "selectedAidDateProvider", [](vprov::Ref&) { return std::optional<QString>(); });

inline const vprov::StateProvider<AidScopeFilter> selectedAidScopeFilterProvider(
    "selectedAidScopeFilterProvider", [](vprov::Ref&) { return AidScopeFilter::all; });

inline const vprov::StreamProvider<QVector<ScopedFamilyAidStatus>> scopedAidFamiliesProvider(
    "scopedAidFamiliesProvider", [](vprov::Ref& ref) {
        const std::optional<qint64> typeId = ref.watch(selectedAidTypeIdProvider);
        const std::optional<QString> date = ref.watch(selectedAidDateProvider);
        const AidScopeFilter filter = ref.watch(selectedAidScopeFilterProvider);
        if (!typeId || !date || date->trimmed().isEmpty()) {
            auto none = std::make_shared<vasync::StreamSource<QVector<ScopedFamilyAidStatus>>>();
            none->emitData({});
            return vasync::Stream<QVector<ScopedFamilyAidStatus>>(none);
        }
        return ref.read(aidScopeDaoProvider)->watchScopedFamilies(*date, *typeId, filter);
    });

// Set by the family list: the families it hands over to the aid screen.
inline const vprov::StateProvider<std::optional<QVector<qint64>>> pendingAidScopeFamilyIdsProvider(
    "pendingAidScopeFamilyIdsProvider", [](vprov::Ref&) { return std::optional<QVector<qint64>>(); });

// Which screen applies the hand-over, for the whole run: the shell's tab and the pushed route
// both see it, and it must be applied once.
inline const vprov::Provider<std::shared_ptr<PendingAidScopeClaim>> pendingAidScopeClaimProvider(
    "pendingAidScopeClaimProvider",
    [](vprov::Ref&) { return std::make_shared<PendingAidScopeClaim>(); });

// One live count per family id shown; an entry goes once no card watches it, or every family
// ever paged through would keep a query re-running after each write to "Person".
inline const vprov::StreamProviderFamily<qint64, qint64> familyLivePersonCountProvider(
    "familyLivePersonCountProvider",
    [](vprov::Ref& ref, const qint64& familyId) {
        return ref.watch(appDatabaseProvider)
            ->connection()
            .watch<qint64>({QStringLiteral("Person")}, [familyId](vsql::Session& s) {
                return s
                    .select(QStringLiteral("SELECT COUNT(*) AS c FROM Person WHERE family_id = ?"),
                            {familyId})
                    .first()
                    .value(QStringLiteral("c"))
                    .toInt();
            });
    },
    vprov::Options{.autoDispose = true});
