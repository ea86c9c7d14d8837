#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/action_runner.h"
#include "platform/providers/providers.h"
#include "src/core/widgets/app_icons.h"
#include "src/services/excel_import_service.h"

class ExcelImportService;
class ProgressLine;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenActionRunner;
struct ImportDialogResult;

// "/settings-import-export": the blank import template, and the whole import of a workbook
// from picking it to its result, with the rejected rows saved as a workbook of their own.
// While an import or an error-rows export runs, a barrier over the whole screen takes every
// pointer and key event; its card carries the import's stop.
class SettingsImportExportScreen : public QWidget {
    Q_OBJECT
  public:
    // Reports of the importing phase closer together than this are not drawn (but the last).
    static constexpr int kProgressIntervalMs = 180;

    explicit SettingsImportExportScreen(vprov::ProviderContainer& container,
                                        QWidget* parent = nullptr);
    ~SettingsImportExportScreen() override;

    bool isBusy() const { return _busy; }
    std::optional<double> progress() const { return _progress; }
    std::optional<QString> progressText() const { return _progressText; }
    std::optional<QString> resultText() const { return _resultText; }
    bool hasCancellation() const { return _cancellation != nullptr; }
    const std::optional<ExcelImportReport>& lastReport() const { return _lastReport; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class ImportChoiceCard;
    class Overlay;
    class BusyBarrier;
    class OptionsSheet;

    QWidget* _introCard();
    QWidget* _progressBox();
    QWidget* _resultCard();
    void _render();

    void _importExcel();
    void _importWithConfig(int run, const PickedExcelFile& file);
    void _dryRunThenImport(int run, const PickedExcelFile& file, const ImportDialogResult& choice);
    void _runImport(int run, const PickedExcelFile& file, const ExcelSheetPreview& preview,
                    const ImportDialogResult& choice);
    void _finishImport(int run, const ExcelSheetPreview& preview, const ExcelImportReport& report);
    QFuture<std::optional<ImportDialogResult>> _pickSheetAndMapping(const PickedExcelFile& file,
                                                                    const ExcelSheetPreview& preview);
    QFuture<bool> _showDryRunPreviewDialog(ExcelImportMode mode,
                                           const ExcelImportDryRunSummary& summary);
    QFuture<bool> _showImportResultDialog(const ExcelSheetPreview& preview,
                                          const ExcelImportReport& report);
    void _handleImportFailure(int run, const std::exception_ptr& error);
    void _exportErrorRowsToExcel();
    void _downloadImportTemplate();
    void _showImportOptionsSheet();
    void _showError(const QString& prefix, const std::exception_ptr& error);
    void _showProgress(const ExcelImportProgress& report);

    // A run (an import or an error-rows export) owns the busy state while it is the latest one;
    // its clean-up leaves a later run's state alone, then starts what the user chose last.
    int _beginRun();
    void _endRun(int run);
    void _failRun(int run, const std::exception_ptr& error);
    // The failure step of a run's actions: the failure goes to _failRun.
    std::function<void(std::exception_ptr)> _runFailure(int run);
    std::shared_ptr<ExcelImportService> _service() const;

    vprov::ProviderContainer& _container;
    ScreenActionRunner* _actions = nullptr;

    bool _busy = false;
    std::optional<double> _progress;
    std::optional<QString> _progressText;
    std::optional<QString> _resultText;
    std::optional<ExcelImportReport> _lastReport;
    std::shared_ptr<ImportCancellation> _cancellation;
    QElapsedTimer _lastProgressShown;
    int _runId = 0;
    std::function<void()> _followUp;
    const vasync::ActionRunner::Action _savingTemplate;

    QWidget* _page = nullptr;
    ImportChoiceCard* _templateCard = nullptr;
    ImportChoiceCard* _importCard = nullptr;
    QPushButton* _optionsButton = nullptr;
    QWidget* _progressPanel = nullptr;
    ProgressLine* _progressLine = nullptr;
    QLabel* _progressLabel = nullptr;
    QPushButton* _stopButton = nullptr;
    QWidget* _resultPanel = nullptr;
    QLabel* _resultLabel = nullptr;
    QPushButton* _errorRowsButton = nullptr;
    BusyBarrier* _barrier = nullptr;
};
