#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

#include "platform/async/action_runner.h"
#include "platform/providers/providers.h"
#include "src/core/register/health_codes.h"
#include "src/data/local/models/filter_state_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class BusySpinner;
class KeepValueComboBox;
class ScreenActionRunner;
class SearchSectionCard;

// Edits the advanced filter of the register on a working copy of the current filter state and
// applies it, with one-tap presets, an age preview, a live count of the families the form
// would select, and pickers for relations and health codes.
class SearchScreen : public QWidget {
    Q_OBJECT
  public:
    explicit SearchScreen(vprov::ProviderContainer& container, QWidget* parent = nullptr);

  protected:
    // Escape that the fields leave unused goes back, as the title bar's arrow does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    enum class QuickPreset { childrenUnderTwo, elderly, chronicDisease, warInjury, pregnant };

    // A day of the proleptic Gregorian calendar with astronomical year numbering.
    struct CivilDate {
        qint64 year = 0;
        int month = 1;
        int day = 1;
        auto operator<=>(const CivilDate&) const = default;
    };

    struct DobRange {
        QString from;
        QString to;
        qint64 youngestAge = 0;
        qint64 oldestAge = 0;
    };

    // The text routines of the form.
    static QString _ascii(const QString& text);
    static std::optional<qint64> _int(const QString& text);
    static std::optional<QString> _clean(const QString& text);
    static QString _n(const std::optional<qint64>& value);
    static QStringList _splitIso(const std::optional<QString>& text);
    static QString _fmtIso(qint64 year, int month, int day);
    static qint64 _yearsBetween(const CivilDate& from, const CivilDate& to);
    static std::optional<QString> _normalizeRelationForFilter(const QString& text);
    static std::optional<QString> _normalizeMaritalForFilter(const QString& text);
    static QString _ageClass(qint64 low, qint64 high);
    static std::optional<QString> _selectedLabels(const QVector<HealthCodeName>& list,
                                                  const QStringList& codes);

    void _buildForm();
    QWidget* _buildPresetsSection();
    QWidget* _buildFamilySection();
    QWidget* _buildPersonsSection();
    QWidget* _buildHealthSection();
    QWidget* _buildFootBar();
    KeepValueComboBox* _selector(const QString& objectName, const QString& label,
                                 const QStringList& options, QString* controller, QWidget* parent);
    QCheckBox* _healthSwitch(const QString& objectName, const QString& label, bool* flag,
                             QWidget* parent);
    QPushButton* _presetButton(const QString& objectName, const QString& label, QuickPreset preset,
                               QWidget* parent);
    QList<QLineEdit*> _textControllers() const;
    // The widgets in the form's order, for the keyboard.
    template <class W>
    W* _inTabChain(W* widget) {
        _tabChain.append(widget);
        return widget;
    }

    void _fillFromState(const FilterStateModel& model);
    void _listenToAgeFields();

    std::optional<DobRange> _buildDobRange() const;
    std::optional<FilterStateModel> _buildDraftFilterModel(bool strict = false);
    void _apply();
    void _clearAllAndApply();
    void _clearFromAppBar();
    void _resetInputs();
    void _applyQuickPreset(QuickPreset preset);
    void _refreshAgePreview();
    QStringList _buildAppliedChips() const;
    void _openRelationPicker();
    void _openHealthPicker(const QVector<HealthCodeName>& list, QStringList* chosen,
                           const QString& title);

    // Brings every shown part of the screen in line with its state and starts a new count of
    // the expected results.
    void _rebuild();
    void _rebuildTags();
    void _scheduleExpectedCount();
    void _startExpectedCount();
    void _goBack();
    void _closeScreen();
    void _showMessage(const QString& text);

    vprov::ProviderContainer& _container;
    // Shows what a handler throws, without the leading "Exception: ".
    ScreenActionRunner* _actions = nullptr;
    // Applying the draft filter and closing the screen.
    const vasync::ActionRunner::Action _applying;

    // The twenty form values: fifteen text fields and the chosen options of five selectors.
    QLineEdit* _membersMin = nullptr;
    QLineEdit* _membersMax = nullptr;
    QLineEdit* _preAddr = nullptr;
    QLineEdit* _postAddr = nullptr;
    QLineEdit* _workType = nullptr;
    QLineEdit* _familyNotes = nullptr;
    QLineEdit* _minAge = nullptr;
    QLineEdit* _maxAge = nullptr;
    QLineEdit* _dobFromYear = nullptr;
    QLineEdit* _dobFromMonth = nullptr;
    QLineEdit* _dobFromDay = nullptr;
    QLineEdit* _dobToYear = nullptr;
    QLineEdit* _dobToMonth = nullptr;
    QLineEdit* _dobToDay = nullptr;
    QLineEdit* _personNotes = nullptr;
    QString _housingStatus;
    QString _maritalHead;
    QString _workStatus;
    QString _accommodation;
    QString _gender;

    // Sets kept in the order of insertion.
    QStringList _relations;
    QStringList _diseaseCodes;
    QStringList _disabilityCodes;
    QStringList _warInjuryCodes;

    bool _familyOpen = false;
    bool _personsOpen = false;
    bool _healthOpen = false;
    bool _byAge = true;
    bool _pregnant = false;
    bool _lactating = false;
    bool _hasDisease = false;
    bool _hasDisability = false;
    bool _hasWarInjury = false;
    QString _agePreview;
    QString _ageCategory;

    struct Selector {
        KeepValueComboBox* box;
        QString* controller;
    };
    struct Switch {
        QCheckBox* box;
        bool* flag;
    };
    QVector<Selector> _selectors;
    QVector<Switch> _switches;
    SearchSectionCard* _familySection = nullptr;
    SearchSectionCard* _personsSection = nullptr;
    SearchSectionCard* _healthSection = nullptr;
    QPushButton* _appBarClearAll = nullptr;
    QPushButton* _applyButton = nullptr;
    BusySpinner* _applySpinner = nullptr;
    QPushButton* _footClearAll = nullptr;
    QLabel* _expectedLine = nullptr;
    QWidget* _tags = nullptr;
    QLabel* _relationsLine = nullptr;
    QRadioButton* _byAgeChoice = nullptr;
    QRadioButton* _byBirthDateChoice = nullptr;
    QWidget* _ageRangeFields = nullptr;
    QWidget* _birthDateFields = nullptr;
    QLabel* _agePreviewLine = nullptr;
    QLabel* _ageCategoryLine = nullptr;
    QPushButton* _diseasePick = nullptr;
    QPushButton* _disabilityPick = nullptr;
    QPushButton* _warInjuryPick = nullptr;
    QLabel* _diseaseLine = nullptr;
    QLabel* _disabilityLine = nullptr;
    QLabel* _warInjuryLine = nullptr;

    // Edits made by the screen itself (reset, presets, filling) refresh once at their end.
    bool _bulkEdit = false;
    bool _countQueued = false;
    bool _closing = false;
    QList<QWidget*> _tabChain;
    quint64 _countGeneration = 0;
};
