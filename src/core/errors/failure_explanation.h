#pragma once

#include <QString>
#include <exception>
#include <optional>

// The failures a user can do something about. Every other failure (a rule error already
// carries its Arabic message) has none.
enum class FailureKind {
    ReadOnly,                // the file or its folder cannot be written
    DiskFull,                // no room left, or the file reached its size limit
    Busy,                    // another copy of the program holds the database
    Damaged,                 // a damaged file, or not a database at all
    PreferencesNotWritable,  // the preferences file cannot be written for another reason
    RowChanged,              // a row the write refers to was changed or deleted meanwhile
};

std::optional<FailureKind> failureKindOf(const std::exception_ptr& error);

// One short Arabic sentence that tells the user what went wrong and what to do.
QString failureExplanation(FailureKind kind);

// The sentence for the failure's kind, or an empty text for a failure without one.
QString failureExplanation(const std::exception_ptr& error);
