#pragma once

#include <QString>
#include <exception>
#include <optional>

enum class ImportFileFailureKind { tooLarge, corrupt, parseError, diskFull, unknown };

// A failure of the import as the user is told it: a short title, an explanation with advice,
// whether to offer the import template, and the failure's own text.
struct ImportFileFailure {
    ImportFileFailureKind kind = ImportFileFailureKind::unknown;
    QString title;
    QString message;
    bool offerTemplate = false;
    std::optional<QString> details;

    bool operator==(const ImportFileFailure&) const = default;
};

ImportFileFailure classifyImportError(const std::exception_ptr& error);
