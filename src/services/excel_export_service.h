#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/failure.h"
#include "platform/xlsx/xlsx_writer.h"
#include "src/core/services/app_profile_prefs.h"
#include "src/data/local/db/queries/filter_queries.h"
#include "src/data/local/db/records.h"
#include "src/data/local/models/scoped_family_aid_status.h"
#include "src/services/excel_clock.h"
#include "src/services/excel_save_ui.h"

class AppDatabase;
namespace vsql {
class Session;
}

// A call with an argument it cannot work with (a column selection of the wrong length).
class InvalidArgumentError : public vasync::Failure {
  public:
    using Failure::Failure;
    QString text() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// The families export and the aid export: right-to-left workbooks built completely in memory
// from two queries at most, then saved where the user chooses. Never writes to the database.
class ExcelExportService {
  public:
    ExcelExportService(std::shared_ptr<AppDatabase> database, AppProfilePrefs profile,
                       ExcelSaveDialogs dialogs, ExcelClock clock);

    static constexpr int kFamilyColumnCount = 31;
    static constexpr int kAidColumnCount = 17;
    // The 31 column headers of the families export, in column order.
    static const QStringList& familyColumnHeaders();
    // The 17 column headers of the aid export, in column order.
    static const QStringList& aidColumnHeaders();

    // Every family when `familyIds` is none or empty; newest first whatever their order.
    QFuture<QByteArray> exportFamiliesToBytes(
        std::optional<QVector<qint64>> familyIds,
        std::optional<QVector<bool>> columnSelection = std::nullopt,
        std::optional<FilterMatchesByFamily> filterMatchesByFamilyId = std::nullopt) const;
    // The chosen path, or nothing when the user cancelled or `context` went first.
    QFuture<std::optional<QString>> saveExportWithPicker(
        QObject* context, std::optional<QVector<qint64>> familyIds,
        std::optional<QVector<bool>> columnSelection = std::nullopt,
        std::optional<FilterMatchesByFamily> filterMatchesByFamilyId = std::nullopt) const;
    QString suggestedArabicFamilyFileName() const;

    // The rows in the order given; an empty flag list means all 17 columns.
    QFuture<QByteArray> exportAidScopeToBytes(const QString& aidDate, const AidType& aidType,
                                              const QVector<bool>& columnFlags,
                                              const QVector<ScopedFamilyAidStatus>& rows) const;
    QFuture<std::optional<QString>> saveAidExportWithPicker(
        const QString& aidDate, const AidType& aidType, const QVector<bool>& columnFlags,
        QObject* context, const QVector<ScopedFamilyAidStatus>& rows) const;
    static QString suggestedArabicAidFileName(const AidType& aidType, const QString& date);

  private:
    // What the workbooks show of a head or a spouse; a missing value reads as empty.
    struct MemberCells {
        QString name;
        QString nationalId;
        QString birthDate;
        QString gender;
        QString relationToHead;
        QString maritalStatus;
        bool hasChronicDisease = false;
    };
    // What the workbooks read of a family's persons: the head and the spouse as the members'
    // order (heads first, then by id) finds them, and whether any member has a flag.
    struct FamilyMembers {
        std::optional<MemberCells> head;
        std::optional<MemberCells> spouse;
        bool anyPregnant = false;
        bool anyWarInjury = false;
        bool anyChronicDisease = false;
    };
    // One entry per family, in one block rather than a node each.
    struct MembersByFamily {
        QHash<qint64, qsizetype> slotOf;
        std::vector<FamilyMembers> members;
    };

    QString _arabicExportTimestamp() const;
    // Hands each family to onFamily in load order, holding none of them. The rows hold the
    // columns the exports read; the rest keep their defaults.
    static void _loadFamilies(vsql::Session& session, const QVector<qint64>& ids,
                              const std::function<void(const Family&)>& onFamily);
    // The members of the families in ids or, with everyFamily, of every family with persons.
    static MembersByFamily _loadPersonsByFamilyIds(vsql::Session& session,
                                                   const QVector<qint64>& ids, bool everyFamily);
    static QStringList _buildExpandedFamilyHeaders(int groupCount);
    static int _maxMatchesCount(const FilterMatchesByFamily& matches);
    static bool _isSpouseRelation(const std::optional<QString>& relation);
    template <class T>
    static QVector<T> _applyMask(const QVector<T>& cells, const QVector<bool>& flags);
    static vxlsx::XlsxWriter::Sheet _retainOnlyNamedSheet(vxlsx::XlsxWriter& writer,
                                                          const QString& sheetName);

    static const FamilyMembers& _membersOf(const MembersByFamily& members, qint64 familyId);
    static QString _feeText(const AidType& aidType);
    struct FamilyPlan;
    static void _appendFamilyCells(const FamilyPlan& plan, const Family& family,
                                   const FamilyMembers& found, QVector<vxlsx::XlsxValue>& cells);
    static void _writeFamilySheet(vsql::Session& session, vxlsx::XlsxWriter& writer,
                                  const FamilyPlan& plan, const QVector<qint64>& ids);
    static void _writeDataRow(vxlsx::XlsxWriter& writer, vxlsx::XlsxWriter::Sheet sheet, int row,
                              const QVector<vxlsx::XlsxValue>& cells, const QVector<bool>& flags,
                              const QStringList& headers, const QString& headId);
    template <class F>
    static std::shared_ptr<vxlsx::XlsxWriter> _writeRows(F&& build);
    static QByteArray _bytesOf(vxlsx::XlsxWriter& writer);
    template <class F>
    static QByteArray _encode(F&& build);

    std::shared_ptr<AppDatabase> _database;
    AppProfilePrefs _profile;
    ExcelSaveDialogs _dialogs;
    ExcelClock _clock;
};
